; The Windows installer of Tessarin: the window program, the batch command,
; the README, the licence, the licences of the runtime linked into the
; programs and the example lists in one folder, a Start menu shortcut, and
; an entry under the installed programs through which it is removed again.
;
; makensis -DVERSION=1.0.0.2 -DBUILD=<folder with the programs>
;          -DSOURCE=<source folder> -DOUTFILE=<installer> tessarin.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessarin"

Name "Tessarin"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tessarin"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductName" "Tessarin"
VIAddVersionKey /LANG=1049 "FileDescription" "Tessarin - проверка внешних ссылок"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "1.0"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Tessarin developers"

; The licence (MIT) is shown before anything is installed.
!insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Tessarin"
  SetOutPath "$INSTDIR"
  File "${BUILD}\tessarin.exe"
  File "${BUILD}\tessarin-check.exe"
  File "${BUILD}\tessarin-collect.exe"
  File "/oname=README.txt" "${SOURCE}\README.md"
  File "/oname=LICENSE.txt" "${SOURCE}\LICENSE"
  File "${SOURCE}\packaging\windows\THIRD-PARTY.txt"
  SetOutPath "$INSTDIR\examples"
  File "${SOURCE}\examples\site.txt"
  File "${SOURCE}\examples\expected.txt"
  SetOutPath "$INSTDIR"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts the program in the folder of the user who starts it
  ; (the shell expands the variable then), not in the install folder, where a
  ; user may not write. CreateShortcut takes $OUTDIR as the working folder;
  ; set so, it is not created here.
  StrCpy $OUTDIR "%USERPROFILE%"
  CreateShortcut "$SMPROGRAMS\Tessarin.lnk" "$INSTDIR\tessarin.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tessarin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tessarin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Tessarin.lnk"
  Delete "$INSTDIR\tessarin.exe"
  Delete "$INSTDIR\tessarin-check.exe"
  Delete "$INSTDIR\tessarin-collect.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY.txt"
  Delete "$INSTDIR\examples\site.txt"
  Delete "$INSTDIR\examples\expected.txt"
  RMDir "$INSTDIR\examples"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
