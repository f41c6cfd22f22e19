/*
 * Hands every path back unchanged and reports success, even when empty.
 */
#include "dosbox.h"

bool pathForAnsiProgram(const QString &path, QString *usable)
{
    *usable = path;
    return true;
}
