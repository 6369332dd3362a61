#pragma once

#include <string>
#include <vector>

namespace velk::cli {

/// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
/// verify: no file failed, but of some VELK cannot tell a wrong key or a change.
inline constexpr int kExitCannotTell = 2;
/// Added to the number of a signal that stopped the work.
inline constexpr int kExitSignalBase = 128;

/// `velk-cli keys ...`; args exclude "keys".
int runKeysCommand(const std::vector<std::string>& args);
/// `velk-cli registry ...`; args exclude "registry".
int runRegistryCommand(const std::vector<std::string>& args);
/// `velk-cli integration on|off|status`; args exclude "integration".
int runIntegrationCommand(const std::vector<std::string>& args);
/// `velk-cli encrypt|decrypt|wipe ...`; args exclude the command word.
int runFileCommand(const std::string& command, const std::vector<std::string>& args);

} // namespace velk::cli
