/*
 * Breaks text into lines and words, cuts up each word that is too wide, and joins everything again
 * with the same separators.
 */
#include "LongLineWrap.h"

#include <QFontMetrics>
#include <QStringList>

namespace velk {
namespace {

QString wrapWord(const QString& word, const QFontMetrics& metrics, int maxWidth)
{
    if (metrics.horizontalAdvance(word) <= maxWidth)
        return word;
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < word.size();) {
        // A surrogate pair stays together.
        const qsizetype length = word[i].isHighSurrogate() && i + 1 < word.size() ? 2 : 1;
        piece += word.mid(i, length);
        i += length;
        // With room for 6 equally wide characters, "/ab/cdef" overflows at 'e'; the last slash is
        // at 3, so "/ab/" is cut off and "cde" carries on. A single character wider than the limit
        // stays whole, which also ends the loop.
        while (piece.size() > length && metrics.horizontalAdvance(piece) > maxWidth) {
            // End the line after the last '/' before the new character, else just
            // before that character.
            const qsizetype slash = piece.lastIndexOf('/', piece.size() - length - 1);
            // A slash at index 0 does not count, or a line would hold nothing but "/".
            const qsizetype cut = slash > 0 ? slash + 1 : piece.size() - length;
            pieces << piece.left(cut);
            piece.remove(0, cut);
        }
    }
    pieces << piece;
    return pieces.join('\n');
}

} // namespace

QString wrapLongWords(const QString& text, const QFontMetrics& metrics, int maxWidth)
{
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        // Runs of blanks give empty words here, so the join restores them exactly.
        QStringList words = line.split(' ');
        for (QString& word : words)
            word = wrapWord(word, metrics, maxWidth);
        line = words.join(' ');
    }
    return lines.join('\n');
}

} // namespace velk
