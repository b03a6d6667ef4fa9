@echo off
rem Registers a task that runs Snipwood every day at 03:15, as the local
rem SYSTEM account and whether anybody is logged on. Adjust the folder and
rem the command line first; run from an administrator's command prompt.
rem "schtasks /Create /TN "Snipwood trim" /XML Snipwood-task.xml" registers
rem the same task from its XML form.
schtasks /Create /F /TN "Snipwood trim" /SC DAILY /ST 03:15 /RU SYSTEM /TR "\"C:\Program Files\Snipwood\Snipwood.exe\" 7 C:\Tools\Relay\LogFiles\ trace*.log -MIN"
