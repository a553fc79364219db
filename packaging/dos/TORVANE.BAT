@ECHO OFF
REM Starts TORVANE from any folder; its accounts are kept in the current one.
%DOSDIR%\GAMES\TORVANE\TORVANE.EXE
