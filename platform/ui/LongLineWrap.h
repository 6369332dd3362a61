#pragma once

#include <QString>

class QFontMetrics;

namespace velk {

/// `text` with line breaks added inside every word (a run without blanks) wider
/// than `maxWidth` pixels, preferably after a '/', so that a long path shows whole
/// over several lines instead of running past the edge of a message box. Removing
/// the added breaks gives `text` back; blanks and existing breaks are kept.
QString wrapLongWords(const QString& text, const QFontMetrics& metrics, int maxWidth);

} // namespace velk
