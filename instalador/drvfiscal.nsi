; drvfiscal's Windows installer. Built by the target "instalador"
; (instalador/CMakeLists.txt), which passes the version and the
; paths of the files the build made:
;   VERSION, SALIDA (the installer), DRVEPSON, DRVHASAR, LIBEPSON, LIBHASAR,
;   FISCALHOST, FISCALD, CABECERA (lp_fiscal.h), EJEMPLO (fiscald.ini),
;   PAQUETE (the folder of the CMake package's files)
; Silent: /S [/SERVICIO] [/D=C:\folder]; /D goes last and takes the rest
; of the line, spaces included.

Unicode true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define CLAVE_DESINSTALAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\drvfiscal"
!define DESINSTALADOR "desinstalar.exe"

Name "drvfiscal ${VERSION}"
OutFile "${SALIDA}"
; The programs and DLLs are 32-bit: Program Files (x86) on 64-bit Windows.
InstallDir "$PROGRAMFILES\drvfiscal"
InstallDirRegKey HKLM "${CLAVE_DESINSTALAR}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show
BrandingText "drvfiscal ${VERSION}"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_WELCOMEPAGE_TEXT "Se instalaran los drivers de impresoras fiscales (drvepson.dll y drvhasar.dll), fiscalhost.exe y el servicio de impresion fiscald.$\r$\n$\r$\nLa configuracion del servicio y su diario quedan en $\"%ProgramData%\drvfiscal$\"; una configuracion que ya este ahi no se toca."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "drvfiscal quedo instalado en $INSTDIR.$\r$\n$\r$\nEdite $\"%ProgramData%\drvfiscal\fiscald.ini$\" y grabe los parametros de cada impresora con fiscalhost --configurar. Si el servicio no quedo registrado: fiscald --instalar-servicio --config $\"%ProgramData%\drvfiscal\fiscald.ini$\". Luego: sc start fiscald"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductName" "drvfiscal"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileDescription" "Instalador de drvfiscal"
VIAddVersionKey /LANG=${LANG_SPANISH} "LegalCopyright" "drvfiscal"

; Every file of the installation, once: folder under $INSTDIR, name and
; the built file. The installer copies them and the uninstaller removes
; exactly these, and the CMake package's files by their name, never a
; whole folder (a technician may have chosen one with other files in it).
!macro Archivos Accion
  !insertmacro ${Accion} "" "drvepson.dll" "${DRVEPSON}"
  !insertmacro ${Accion} "" "drvhasar.dll" "${DRVHASAR}"
  !insertmacro ${Accion} "" "fiscalhost.exe" "${FISCALHOST}"
  !insertmacro ${Accion} "" "fiscald.exe" "${FISCALD}"
  !insertmacro ${Accion} "" "fiscald.ini.ejemplo" "${EJEMPLO}"
  !insertmacro ${Accion} "\lib" "libdrvepson.dll.a" "${LIBEPSON}"
  !insertmacro ${Accion} "\lib" "libdrvhasar.dll.a" "${LIBHASAR}"
  !insertmacro ${Accion} "\include" "lp_fiscal.h" "${CABECERA}"
!macroend
!macro Copiar Carpeta Nombre Origen
  SetOutPath "$INSTDIR${Carpeta}"
  File "/oname=${Nombre}" "${Origen}"
!macroend
!macro Borrar Carpeta Nombre Origen
  Delete "$INSTDIR${Carpeta}\${Nombre}"
!macroend

; Whether the install stopped a running service, to start it again.
Var Detenido

; Runs fiscald.exe with the given arguments, its output in the details.
!macro Fiscald Argumentos
  nsExec::ExecToLog '"$INSTDIR\fiscald.exe" ${Argumentos}'
  Pop $0
!macroend

Section "drvfiscal (drivers, fiscalhost y fiscald)" SeccionArchivos
  SectionIn RO
  ; $APPDATA is then %ProgramData%, the same for every user and the service.
  SetShellVarContext all
  ; A running service holds fiscald.exe and the DLLs open: an update
  ; stops it first and starts it again at the end (.onInstSuccess).
  StrCpy $Detenido 0
  ${If} ${FileExists} "$INSTDIR\fiscald.exe"
    nsExec::ExecToLog 'net stop fiscald'
    Pop $0
    ${If} $0 == 0
      StrCpy $Detenido 1
    ${EndIf}
  ${EndIf}
  !insertmacro Archivos Copiar
  ; The CMake package: its file names follow the build type.
  SetOutPath "$INSTDIR\lib\cmake\drvfiscal"
  File "${PAQUETE}\drvfiscal*.cmake"
  SetOutPath "$INSTDIR"

  ; The example becomes the configuration only where there is none yet:
  ; a shop's own file is never overwritten.
  CreateDirectory "$APPDATA\drvfiscal"
  SetOverwrite off
  File "/oname=$APPDATA\drvfiscal\fiscald.ini" "${EJEMPLO}"
  SetOverwrite on

  WriteUninstaller "$INSTDIR\${DESINSTALADOR}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayName" "drvfiscal ${VERSION}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "Publisher" "drvfiscal"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "DisplayIcon" "$INSTDIR\${DESINSTALADOR}"
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "UninstallString" '"$INSTDIR\${DESINSTALADOR}"'
  WriteRegStr HKLM "${CLAVE_DESINSTALAR}" "QuietUninstallString" '"$INSTDIR\${DESINSTALADOR}" /S'
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${CLAVE_DESINSTALAR}" "EstimatedSize" $0
SectionEnd

; Off unless chosen; silently, /SERVICIO chooses it. The example may be
; registered before its printer is set up: fiscald then says in the
; details what the configuration still lacks, and the service cannot
; start until it is complete.
Section /o "Servicio fiscald (arranca con Windows)" SeccionServicio
  SetShellVarContext all
  !insertmacro Fiscald '--instalar-servicio --config "$APPDATA\drvfiscal\fiscald.ini"'
  ${If} $0 != 0
    DetailPrint "fiscald --instalar-servicio termino con $0"
    MessageBox MB_ICONEXCLAMATION|MB_OK "No se pudo registrar el servicio fiscald (codigo $0): los detalles de la instalacion dicen por que.$\r$\n$\r$\nPara registrarlo despues: fiscald --instalar-servicio --config $\"$APPDATA\drvfiscal\fiscald.ini$\"" /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SeccionArchivos} "drvepson.dll, drvhasar.dll con sus bibliotecas de importacion y lp_fiscal.h, fiscalhost.exe, fiscald.exe y una configuracion de ejemplo."
  !insertmacro MUI_DESCRIPTION_TEXT ${SeccionServicio} "Registra el servicio de Windows fiscald con %ProgramData%\drvfiscal\fiscald.ini: arranca con Windows y se reinicia si falla."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInstSuccess
  ${If} $Detenido == 1
    nsExec::ExecToLog 'net start fiscald'
    Pop $0
  ${EndIf}
FunctionEnd

Function .onInit
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/SERVICIO" $R1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SeccionServicio}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The service first: it holds fiscald.exe and the DLLs open. Where none
  ; is registered fiscald says so, and nothing else happens.
  !insertmacro Fiscald "--quitar-servicio"
  !insertmacro Archivos Borrar
  Delete "$INSTDIR\${DESINSTALADOR}"
  Delete "$INSTDIR\lib\cmake\drvfiscal\drvfiscal*.cmake"
  RMDir "$INSTDIR\lib\cmake\drvfiscal"
  RMDir "$INSTDIR\lib\cmake"
  RMDir "$INSTDIR\lib"
  RMDir "$INSTDIR\include"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CLAVE_DESINSTALAR}"
  ; %ProgramData%\drvfiscal stays: its journal is the record of what was
  ; sold, and the configuration is the shop's.
SectionEnd
