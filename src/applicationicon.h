#ifndef APPLICATIONICON_H
#define APPLICATIONICON_H

class QIcon;

// The launcher's icon from the program's own resources, in the sizes of a window icon.
QIcon applicationIcon();

#endif // APPLICATIONICON_H
