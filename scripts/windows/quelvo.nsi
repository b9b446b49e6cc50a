; Quelvo's installer. makensis -DVERSION=... -DSOURCE=dist/windows -DICON=... -DOUTFILE=...
; It installs into Program Files with a Start-menu entry and an uninstaller; the uninstaller removes
; only what it installed, never the user's projects, settings or sign-in.
; A 64-bit installer: Quelvo is 64-bit only, and a 64-bit Wine runs it without wine32.
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"

Name "Quelvo"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quelvo"
InstallDirRegKey HKLM "Software\Quelvo" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}.1"
VIAddVersionKey /LANG=1033 "ProductName" "Quelvo"
VIAddVersionKey /LANG=1033 "FileDescription" "Quelvo Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Quelvo"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\quelvo_ai_tool.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quelvo"

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Quelvo needs 64-bit Windows."
    Abort
  ${EndIf}
  SetRegView 64
  ; The Start-menu entry is for every user of the machine, as the program is.
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Quelvo"
  SetOutPath "$INSTDIR"

  File /r "${SOURCE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Quelvo.lnk" "$INSTDIR\quelvo_ai_tool.exe" "" "$INSTDIR\quelvo_ai_tool.exe" 0
  WriteRegStr HKLM "Software\Quelvo" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quelvo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quelvo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quelvo_ai_tool.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\Quelvo.lnk"
!include "${FILELIST}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Quelvo"
SectionEnd
