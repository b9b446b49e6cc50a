@echo off
rem The stand-in flutter, as the SDK's own flutter.bat is a batch file: cmd.exe parses the
rem arguments, sdk_bridge relays them to tests/tools/flutter.
"%QUELVO_SDK_BRIDGE%" flutter %*
exit /b %ERRORLEVEL%
