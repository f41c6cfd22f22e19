# The rows of the game-folder table that the Windows program runs under Wine
# (wine/gamefolder.sh), on Windows' path and registry rules; tst_launch runs the same rows in
# process on Linux.
#
# A game folder "game" holds dosbox_zelkor.conf and the level-code file with 2222; beside it are
# the folders the launcher may start in: "game", "empty", and "copy", whose own file holds 1111.
# The player types 5555 and clicks "Launch Game"; a box is answered by Esc or Return.
#
# Each row, its fields split by "|":
#   name | start folder | recorded PATH (game, game/, gone, marker, an empty value, none) |
#   layout (whole, no-game-config, no-level-code-file) | code the entry shows |
#   box title, or none | text the box holds | game's file afterwards | copy's file afterwards |
#   DOSBox started (yes/no)
# In the box text, @GAME@ and @GONE@ stand for the full paths of those folders, @SEP@ for the
# separator that joins the recorded PATH and a file name for DOSBox (a backslash), and @NL@ for
# a line break: a path stands on a line of its own.
game_folder_rows=(
    "started in the game's folder|game|game|whole|2222|none||5555|1111|yes"
    "started in an empty folder|empty|game|whole|2222|none||5555|1111|yes"
    "started in a folder with its own copy|copy|game|whole|2222|none||5555|1111|yes"
    "PATH holds the marker|copy|marker|whole|1111|Error2|Vantrel installation not found.|2222|5555|no"
    "no PATH|copy|none|whole|1111|Error2|Vantrel installation not found.|2222|5555|no"
    "PATH recorded empty|copy|empty|whole|1111|Error2|Vantrel installation not found.|2222|5555|no"
    "PATH names a folder that is gone|copy|gone|whole||DOSBox Not Started|The game's folder@NL@“@GONE@”@NL@does not exist.@NL@The level code could not be saved in@NL@“@GONE@@SEP@dosbox_zelkor_vorrisk.conf”@NL@either: The folder|2222|1111|no"
    "no dosbox_zelkor.conf|empty|game|no-game-config|2222|DOSBox Not Started|“@GAME@@SEP@dosbox_zelkor.conf”:@NL@There is no such file.|5555|1111|no"
    "PATH ending in a separator|empty|game/|whole|2222|none||5555|1111|yes"
)
