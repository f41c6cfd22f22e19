@echo off
rem Stands in for the game: shows the Vorrisk level code it was started with, notes it
rem in LASTCODE.TXT and waits for a key. DOS does not return to a batch file that started
rem another one, so the emulator session ends here rather than back in AUTOEXEC.
echo %1> LASTCODE.TXT
echo.
echo   Demo game
echo   Vorrisk level code: %1
echo.
pause
exit
