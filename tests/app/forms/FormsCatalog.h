#pragma once

// Every window of this subsystem by a short name, for the harness program and the
// test that opens them all.
#include "keystore/KeyRecord.h"
#include "session/Session.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace velk::test {

/// keys, newkey1, newkey2, okcancel, options, about.
std::vector<std::string> windowNames();

/// A new window of that name (null for an unknown name) working on `session`,
/// which must outlive it; the new-key steps write into `pendingKey`.
std::unique_ptr<QDialog> makeWindow(const std::string& name, KeyRecord& pendingKey, Session& session);

/// The same on a session shared by the tests, whose services are the scripted
/// ones (testServices()).
std::unique_ptr<QDialog> makeWindow(const std::string& name, KeyRecord& pendingKey);

} // namespace velk::test
