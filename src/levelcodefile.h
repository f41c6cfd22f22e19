#ifndef LEVELCODEFILE_H
#define LEVELCODEFILE_H

class QString;

// The game's emulator configuration file that holds the level code, by its bare name: it is
// always looked up in the current directory.
extern const QString levelCodeFileName;

QString loadCodeFromFile();
void writeCodeToFile(const QString &code);

// The rules on the file's text, without the disk: the code of its first level-code line (empty
// where there is none), and the text with every line simplified, every level-code line replaced
// by one holding code, and every line ended by a line feed.
QString codeIn(const QString &text);
QString withCode(const QString &text, const QString &code);

#endif // LEVELCODEFILE_H
