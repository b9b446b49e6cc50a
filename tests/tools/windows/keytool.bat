@echo off
rem The test machine's own keytool, through the same bridge (no Windows JDK under Wine).
"%QUELVO_SDK_BRIDGE%" keytool %*
exit /b %ERRORLEVEL%
