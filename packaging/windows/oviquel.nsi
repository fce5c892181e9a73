; The per-user Windows installer: no administrator rights, everything under
; the user's own profile. makensis is run by the build (cmake/Install.cmake)
; with these defined:
;   VERSION        the program's version (1.2.3)
;   PROGRAM        the oviquel.exe to ship
;   FONTS_DIR      the folder holding the two fonts
;   LICENSE        the licence text
;   PROGRAM_ICON   the program's icon, which setup and uninstaller show too
;   WIZARD_BITMAP  the picture beside the finish page (164 x 314, BMP)
;   OUTFILE        the installer to write
;
; Layout: bin\oviquel.exe with its fonts in share\oviquel, the layout by which
; the program knows it is installed and keeps its settings in
; %APPDATA%\Oviquel rather than beside itself.
;
; The uninstaller keeps those settings unless the user ticks the box on its
; own page, or, run silently, is given /RemoveSettings.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS Win10

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define NAME "Oviquel"
!define PUBLISHER "The Oviquel developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
; Where the program registers itself to start with the session.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "VireloTool"

Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
; A second install goes where the first one went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence"

!define MUI_ICON "${PROGRAM_ICON}"
!define MUI_UNICON "${PROGRAM_ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\oviquel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${NAME} now"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.SettingsPage un.SettingsPageLeave
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "${NAME}" SectionProgram
  SetOutPath "$INSTDIR\bin"
  File "/oname=oviquel.exe" "${PROGRAM}"
  SetOutPath "$INSTDIR\share\oviquel"
  File "${FONTS_DIR}\Montserrat-Regular.ttf"
  File "${FONTS_DIR}\remixicon.ttf"
  SetOutPath "$INSTDIR"
  File "/oname=LICENSE" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetOutPath "$INSTDIR\bin"
  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\bin\oviquel.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\oviquel.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SectionProgram} $0  ; in KiB, as the key wants it
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The uninstaller's choice: keep the settings (the default) or remove them.
Var RemoveSettings
Var RemoveSettingsBox

Function un.onInit
  StrCpy $RemoveSettings ${BST_UNCHECKED}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RemoveSettings" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveSettings ${BST_CHECKED}
  ${EndIf}
FunctionEnd

Function un.SettingsPage
  !insertmacro MUI_HEADER_TEXT "Your settings" "Keep them for a later install, or remove them."
  nsDialogs::Create 1018
  Pop $0
  ${If} $0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 24u "${NAME} keeps its settings in $APPDATA\${NAME}. They stay there unless you tick the box."
  Pop $0
  ${NSD_CreateCheckbox} 0 32u 100% 12u "&Remove my settings too"
  Pop $RemoveSettingsBox
  ${NSD_SetState} $RemoveSettingsBox $RemoveSettings
  nsDialogs::Show
FunctionEnd

Function un.SettingsPageLeave
  ${NSD_GetState} $RemoveSettingsBox $RemoveSettings
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\bin\oviquel.exe"
  Delete "$INSTDIR\share\oviquel\Montserrat-Regular.ttf"
  Delete "$INSTDIR\share\oviquel\remixicon.ttf"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  ; Only folders left empty go: whatever else the user put there stays.
  RMDir "$INSTDIR\share\oviquel"
  RMDir "$INSTDIR\share"
  RMDir "$INSTDIR\bin"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}.lnk"

  ; The autostart entry, when it starts this copy (the program writes the
  ; quoted path and the start in the tray; earlier versions the path alone);
  ; another copy's entry is that copy's business.
  ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${If} $0 == '"$INSTDIR\bin\oviquel.exe" --hidden'
  ${OrIf} $0 == '"$INSTDIR\bin\oviquel.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
  ${EndIf}
  ${If} $RemoveSettings == ${BST_CHECKED}
    RMDir /r "$APPDATA\${NAME}"
  ${EndIf}

  ; Last, so that the key's going means the uninstaller is done (it runs from
  ; a copy in %TEMP%, so the one started ends at once).
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
