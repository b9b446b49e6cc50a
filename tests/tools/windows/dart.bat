@echo off
rem The stand-in dart (see flutter.bat).
"%QUELVO_SDK_BRIDGE%" dart %*
exit /b %ERRORLEVEL%
