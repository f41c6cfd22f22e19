#ifndef LEVELCODEFILE_H
#define LEVELCODEFILE_H

class QString;

// The game's emulator configuration file that holds the level code, by its bare name: it is
// always looked up in the current directory.
extern const QString levelCodeFileName;

QString loadCodeFromFile();
void writeCodeToFile(const QString &code);

#endif // LEVELCODEFILE_H
