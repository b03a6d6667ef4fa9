@echo off
rem Registers a task that runs Snipwood every day at 03:15, as the local
rem SYSTEM account and whether anybody is logged on. Adjust the folder and
rem the command line first; run from an administrator's command prompt.
rem "schtasks /Create /TN "Snipwood trim" /XML Snipwood-task.xml" registers
rem the same task from its XML form.
rem
rem Every run appends its lines to C:\ProgramData\Snipwood\snipwood.log: the
rem start, each file deleted, each error, the end with its exit code, each
rem line with its UTC time. Open it in Notepad, or search it:
rem   findstr /C:"cannot" C:\ProgramData\Snipwood\snipwood.log
rem The Task Scheduler's "Last Run Result" shows the exit code: 0x0 done
rem (also with nothing to delete), 0x1 a folder could not be read or a
rem deletion was refused, 0x2 nothing was run (a wrong command line, a
rem missing folder, a log that cannot be written).
if not exist "C:\ProgramData\Snipwood\" mkdir "C:\ProgramData\Snipwood"
schtasks /Create /F /TN "Snipwood trim" /SC DAILY /ST 03:15 /RU SYSTEM /TR "\"C:\Program Files\Snipwood\Snipwood.exe\" --log C:\ProgramData\Snipwood\snipwood.log 7 C:\Tools\Relay\LogFiles\ trace*.log -MIN"
rem The same, leaving alone every folder named "archive" and every file whose
rem name ends in -keep.log:
rem schtasks /Create /F /TN "Snipwood trim" /SC DAILY /ST 03:15 /RU SYSTEM /TR "\"C:\Program Files\Snipwood\Snipwood.exe\" --log C:\ProgramData\Snipwood\snipwood.log --exclude archive --exclude *-keep.log 7 C:\Tools\Relay\LogFiles\ trace*.log -MIN"
