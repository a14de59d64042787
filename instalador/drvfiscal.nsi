; drvfiscal's Windows installer. Built by the target "instalador"
; (instalador/CMakeLists.txt), which passes the version and the
; paths of the files the build made:
;   VERSION, SALIDA (the installer), DRVEPSON, DRVHASAR, LIBEPSON, LIBHASAR,
;   FISCALHOST, FISCALD, CABECERA (lp_fiscal.h), EJEMPLO (fiscald.ini),
;   LICENCIA_MOSQUITTO (the licences of the MQTT client fiscald.exe carries),
;   PAQUETE (the folder of the CMake package's files)
; Silent: /S [/SERVICIO] [/D=C:\folder]; /D goes last and takes the rest
; of the line, spaces included. The script is UTF-8 (makensis -INPUTCHARSET
; UTF8), so that its texts keep their accents.

Unicode true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include StrFunc.nsh
${StrStr}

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
!define MUI_WELCOMEPAGE_TEXT "Se instalarán los drivers de impresoras fiscales (drvepson.dll y drvhasar.dll), fiscalhost.exe y el servicio de impresión fiscald.$\r$\n$\r$\nLa configuración del servicio y su diario quedan en $\"%ProgramData%\drvfiscal$\"; una configuración que ya esté ahí no se toca."
; The details stay until Next: what fiscald said is read there.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "drvfiscal quedó instalado en $INSTDIR.$\r$\n$\r$\nEdite $\"%ProgramData%\drvfiscal\fiscald.ini$\" y grabe los parámetros de cada impresora con fiscalhost --configurar. Si el servicio no quedó registrado: fiscald --instalar-servicio --config $\"%ProgramData%\drvfiscal\fiscald.ini$\". Luego: sc start fiscald"
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Se quitarán drvfiscal y el servicio fiscald de $INSTDIR.$\r$\n$\r$\nQuedan en $\"%ProgramData%\drvfiscal$\" la configuración (fiscald.ini), los parámetros de las impresoras, el diario de trabajos (lo vendido) y los registros: bórrelos a mano si ya no sirven."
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
  !insertmacro ${Accion} "\licencias" "mosquitto.txt" "${LICENCIA_MOSQUITTO}"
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

; The Start menu's folder: the shop's page, the configuration, the logs
; and the uninstaller.
!define MENU "$SMPROGRAMS\drvfiscal"

; Stops the service if it runs and waits until the service manager says
; STOPPED: "net stop" may return while the old process still holds the
; files. $Detenido is 1 when it was running. The jobs in course end first,
; so the wait is long; past it nothing is replaced.
Function DetenerServicio
  StrCpy $Detenido 0
  nsExec::ExecToStack 'sc query fiscald'
  Pop $0
  Pop $1
  ${If} $0 != 0
    Return  ; not registered
  ${EndIf}
  ${StrStr} $2 $1 "STOPPED"
  ${If} $2 != ""
    DetailPrint "El servicio fiscald no estaba en marcha: queda detenido."
    Return
  ${EndIf}
  StrCpy $Detenido 1
  DetailPrint "Deteniendo el servicio fiscald (termina los trabajos en curso)..."
  nsExec::ExecToLog 'sc stop fiscald'
  Pop $0
  ; Every half second, up to three minutes.
  StrCpy $3 0
  ${Do}
    nsExec::ExecToStack 'sc query fiscald'
    Pop $0
    Pop $1
    ${StrStr} $2 $1 "STOPPED"
    ${If} $2 != ""
      DetailPrint "El servicio fiscald se detuvo."
      Return
    ${EndIf}
    IntOp $3 $3 + 1
    ${If} $3 >= 360
      DetailPrint "El servicio fiscald no se detuvo en tres minutos: no se reemplazó nada."
      MessageBox MB_ICONSTOP|MB_OK "El servicio fiscald no se detuvo en tres minutos: no se reemplazó ningún archivo.$\r$\n$\r$\nVuelva a instalar cuando termine lo que está imprimiendo (sc query fiscald dice STOPPED)." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    Sleep 500
  ${Loop}
FunctionEnd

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
  ; stops it first and starts it again at the end (.onInstSuccess), only
  ; if it was running.
  Call DetenerServicio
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
  CreateDirectory "${MENU}"
  WriteINIStr "${MENU}\Página del comercio.url" "InternetShortcut" "URL" "http://127.0.0.1:8620/"
  CreateShortcut "${MENU}\Configuración (fiscald.ini).lnk" "$WINDIR\notepad.exe" '"$APPDATA\drvfiscal\fiscald.ini"'
  CreateShortcut "${MENU}\Registros y diario.lnk" "$APPDATA\drvfiscal"
  CreateShortcut "${MENU}\Desinstalar drvfiscal.lnk" "$INSTDIR\${DESINSTALADOR}"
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

; Ticked on a new till, and as it was on a reinstall; silently, /SERVICIO
; chooses it (.onInit). fiscald registers only a configuration it can run:
; otherwise the details say what it lacks, and the installer ends with 2.
Section "Servicio fiscald (arranca con Windows)" SeccionServicio
  SetShellVarContext all
  !insertmacro Fiscald '--instalar-servicio --config "$APPDATA\drvfiscal\fiscald.ini"'
  ${If} $0 != 0
    DetailPrint "fiscald --instalar-servicio termino con $0"
    MessageBox MB_ICONEXCLAMATION|MB_OK "No se pudo registrar el servicio fiscald (código $0): los detalles de la instalación dicen por qué.$\r$\n$\r$\nPara registrarlo después: fiscald --instalar-servicio --config $\"$APPDATA\drvfiscal\fiscald.ini$\"" /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SeccionArchivos} "drvepson.dll, drvhasar.dll con sus bibliotecas de importación y lp_fiscal.h, fiscalhost.exe, fiscald.exe y una configuración de ejemplo."
  !insertmacro MUI_DESCRIPTION_TEXT ${SeccionServicio} "Registra el servicio de Windows fiscald con %ProgramData%\drvfiscal\fiscald.ini: arranca con Windows y se reinicia si falla."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Started again only if the install stopped it: a till whose service was
; stopped on purpose stays so.
Function .onInstSuccess
  ${If} $Detenido == 1
    nsExec::ExecToLog 'sc start fiscald'
    Pop $0
    ${If} $0 == 0
      DetailPrint "El servicio fiscald, que estaba en marcha, arrancó de nuevo."
    ${Else}
      DetailPrint "El servicio fiscald no arrancó de nuevo (sc start terminó con $0): vea fiscald.log en %ProgramData%\drvfiscal."
    ${EndIf}
  ${EndIf}
FunctionEnd

Function .onInit
  ; Registered before: kept. A reinstall of a till without the service
  ; leaves it without; a silent install registers it only with /SERVICIO.
  ClearErrors
  ReadRegStr $R2 HKLM "SYSTEM\CurrentControlSet\Services\fiscald" "ImagePath"
  ${If} ${Errors}
    ReadRegStr $R3 HKLM "${CLAVE_DESINSTALAR}" "InstallLocation"
    ${If} ${Silent}
    ${OrIf} $R3 != ""
      !insertmacro UnselectSection ${SeccionServicio}
    ${EndIf}
  ${EndIf}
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
  Delete "${MENU}\Página del comercio.url"
  Delete "${MENU}\Configuración (fiscald.ini).lnk"
  Delete "${MENU}\Registros y diario.lnk"
  Delete "${MENU}\Desinstalar drvfiscal.lnk"
  RMDir "${MENU}"
  Delete "$INSTDIR\${DESINSTALADOR}"
  Delete "$INSTDIR\lib\cmake\drvfiscal\drvfiscal*.cmake"
  RMDir "$INSTDIR\lib\cmake\drvfiscal"
  RMDir "$INSTDIR\lib\cmake"
  RMDir "$INSTDIR\lib"
  RMDir "$INSTDIR\include"
  RMDir "$INSTDIR\licencias"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CLAVE_DESINSTALAR}"
  ; %ProgramData%\drvfiscal stays: its journal is the record of what was
  ; sold, and the configuration is the shop's.
  DetailPrint "Quedan en $APPDATA\drvfiscal: la configuración (fiscald.ini), los parámetros de las impresoras, el diario de trabajos y los registros."
SectionEnd
