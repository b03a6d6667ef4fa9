@echo off
rem Installs, upgrades and removes Snipwood silently from its Windows
rem Installer package, as a deployment tool (Group Policy, Intune,
rem Configuration Manager) or an administrator's command prompt does. Each
rem package installs for the whole machine into C:\Program Files\Snipwood\
rem (the x86 one on 64-bit Windows into C:\Program Files (x86)\Snipwood\).
rem
rem Install; /l*v writes the installer's own log, for a run that fails:
msiexec /i Snipwood-1.0.0-x64.msi /qn /norestart /l*v "%TEMP%\snipwood-install.log"
rem
rem The same, with the folder added to the system PATH, so that a command
rem prompt opened afterwards finds Snipwood.exe by its name:
rem msiexec /i Snipwood-1.0.0-x64.msi /qn /norestart ADDTOPATH=1
rem
rem Upgrade: install the newer package the same way. It replaces the older
rem version, which leaves one entry in "Apps and features". An older package
rem than the one installed is refused (exit code 1603) and changes nothing.
rem msiexec /i Snipwood-1.0.1-x64.msi /qn /norestart
rem
rem Remove everything the package installed (the PATH entry too):
rem msiexec /x Snipwood-1.0.0-x64.msi /qn /norestart
rem
rem msiexec ends with 0 when done, 3010 when done and a restart is due,
rem 1603 when the installation failed (the log tells why), 1618 when another
rem installation was running.
