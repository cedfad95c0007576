// Declarations of the RV4410 library for Free Pascal and Delphi: the
// exports under their own names and argument order, stdcall on Windows
// (RV4410.dll of the host's own bitness: win32 or x64) and cdecl
// elsewhere (libRV4410.so). Every function but odu_GetDllVersion returns the
// library's result code, 0 on success; OduResultName and OduResultText tell
// what a code means.
//
// Records and arrays that the C header passes by pointer are var parameters
// here, also those the library only reads. Character fields are fixed-width:
// a value that fills its field has no terminating zero; OduText reads one.
//
// The port of the unit's console and the serial device are settings the
// library reads from the environment when odu_Open runs (ODU_TELNET_PORT,
// ODU_SERIAL_PORT).
unit rv4410;

{$ifdef FPC}{$mode delphi}{$endif}
{$H+}

interface

const
{$ifdef MSWINDOWS}
  OduLibrary = 'RV4410.dll';
{$else}
  OduLibrary = 'RV4410';
{$endif}
  ODU_LOG_RING_SIZE = 15000;
  LogRingSize = ODU_LOG_RING_SIZE;
  ODU_CONNECTION_NETWORK = 1;
  ODU_CONNECTION_USB = 2;
  ODU_TIME_INVALID = Low(Int32);
  ODU_USER_TEXT_SIZE = 7168;

type
  TOduStatus = packed record
    model: array[0..13] of AnsiChar;
    version: array[0..15] of AnsiChar;
    serial: array[0..15] of AnsiChar;
    macAddress: array[0..17] of AnsiChar;
    ipAddress: UInt32;       // network byte order
    subnetMask: UInt32;      // network byte order
    defaultGateway: UInt32;  // network byte order
    dhcp: Int32;
    password: array[0..63] of AnsiChar;
    ntpServer: array[0..191] of AnsiChar;
    measurement: Int32;      // 1 started
    count: Int32;
    head: Int32;             // the slot the next record goes to
    tail: Int32;             // the slot of the oldest record
    period: Int32;
    mode: Int32;             // 1 'L', 0 'S'
    pfail: Int32;            // 1 'C', 0 'H'
    fan: Int32;              // 0 'H', 1 'R', 2 'A'
    next: Int32;
    time: Int32;             // seconds since 1970 UTC
  end;

  // One logged record: raw codes; bit 15 set marks a missing value.
  TOduPhdRecord = packed record
    time: Int32;
    code: array[0..5] of UInt16;
  end;

  TOduIpSettings = packed record
    ipAddress: UInt32;       // network byte order
    subnetMask: UInt32;      // network byte order
    defaultGateway: UInt32;  // network byte order
    dhcp: UInt32;
  end;

  // Calibration record of one channel; checksum is the sum of words 0 to 6.
  TOduSensor = packed record
    reserved: UInt32;
    adjustTime: UInt32;
    rangeLow: Single;
    rangeHigh: Single;
    offset: Single;
    gain: Single;
    zeroCode: UInt32;
    checksum: UInt32;
  end;

  // One converted record.
  TOduApdRecord = packed record
    time: Int32;
    value: array[0..4] of Single;
    relativeCode: UInt32;
  end;

  TOduSensors = array[0..5] of TOduSensor;
  // The record arrays of odu_GetPHD and odu_PHDtoAPD: slot i in element i.
  TOduPhdRing = array[0..ODU_LOG_RING_SIZE - 1] of TOduPhdRecord;
  TOduApdRing = array[0..ODU_LOG_RING_SIZE - 1] of TOduApdRecord;
  POduPhdRing = ^TOduPhdRing;
  POduApdRing = ^TOduApdRing;

{$if SizeOf(TOduStatus) <> 376} {$error TOduStatus is not 376 bytes} {$ifend}
{$if SizeOf(TOduPhdRecord) <> 16} {$error TOduPhdRecord is not 16 bytes} {$ifend}
{$if SizeOf(TOduIpSettings) <> 16} {$error TOduIpSettings is not 16 bytes} {$ifend}
{$if SizeOf(TOduSensor) <> 32} {$error TOduSensor is not 32 bytes} {$ifend}
{$if SizeOf(TOduApdRecord) <> 28} {$error TOduApdRecord is not 28 bytes} {$ifend}

procedure odu_GetDllVersion(buffer: PAnsiChar; size: Int32); {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_Open(out handle: Int32; kind: Int32; target, password: PAnsiChar): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_Close(handle: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_GetStatus(handle: Int32; var status: TOduStatus): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_GetSensor(handle: Int32; var sensors: TOduSensors): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
// A text of size bytes or more fills buffer without a terminating zero.
function odu_GetUserText(handle: Int32; buffer: PAnsiChar; size: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_GetPHD(handle: Int32; var records: TOduPhdRing; start, count: UInt32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetIpAddress(handle: Int32; var settings: TOduIpSettings): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetPassword(handle: Int32; password: PAnsiChar): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetNtpServer(handle: Int32; server: PAnsiChar): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetPeriod(handle: Int32; period: UInt32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetMode(handle: Int32; mode: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetPfail(handle: Int32; pfail: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetFanCtrl(handle: Int32; fan: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetTime(handle: Int32; time: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetSensor(handle: Int32; var sensors: TOduSensors): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetUserText(handle: Int32; text: PAnsiChar): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_Reboot(handle: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_Factory(handle: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_Reset(handle: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_Start(handle: Int32; now: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_Stop(handle: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_MeasurePHD(handle: Int32; var phdRecord: TOduPhdRecord): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SaveToFlash(handle: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_RestorFromFlash(handle: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
// file '*' fills the unit's memory with defaults. Progress goes to window as
// message (wParam 1: range in lParam's low and high words; wParam 0: position).
function odu_UpdateFirmware(handle: Int32; fileName: PAnsiChar; window: Pointer; message: UInt32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_SetSensorSum(var sensor: TOduSensor): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_CheckSensorSum(var sensor: TOduSensor): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_GetDefaultSensor(channel: UInt32; var sensors: TOduSensors): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
// values: the kind's input values (four; five for kind 1, two for kind 5).
function odu_AdjustSensor(kind: UInt32; var sensors: TOduSensors; values: PSingle): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_PHDtoAPD(var records: TOduPhdRing; var output: TOduApdRing; start, count: UInt32; var sensors: TOduSensors): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;
function odu_CheckFirmwareFile(fileName: PAnsiChar; out first, second: Int32): UInt32; {$ifdef MSWINDOWS}stdcall{$else}cdecl{$endif}; external OduLibrary;

// The Windows name of a result code ('ERROR_INVALID_PASSWORD'), or 'UNKNOWN'.
function OduResultName(code: UInt32): string;
// What a result code means when this library returns it.
function OduResultText(code: UInt32): string;
// A fixed-width character field as text, up to its first zero byte.
function OduText(const field: array of AnsiChar): string;
// A UInt32 in network byte order as dotted text.
function OduDotted(address: UInt32): string;

implementation

uses
  SysUtils;

type
  TOduResultInfo = record
    Code: UInt32;
    Name, Text: string;
  end;

const
  // BEGIN result codes (generated by bindings/result_tables.py from the library's table; do not edit)
  OduResults: array[0..64] of TOduResultInfo = (
    (Code: 0; Name: 'ERROR_SUCCESS';
     Text: 'success'),
    (Code: 1; Name: 'ERROR_INVALID_FUNCTION';
     Text: 'the connection does not offer the operation, or the unit answered with an error line'),
    (Code: 2; Name: 'ERROR_FILE_NOT_FOUND';
     Text: 'the file does not exist, or the unit found no uploaded firmware image'),
    (Code: 3; Name: 'ERROR_PATH_NOT_FOUND';
     Text: 'the folder of the file does not exist'),
    (Code: 4; Name: 'ERROR_TOO_MANY_OPEN_FILES';
     Text: 'the host has too many files open'),
    (Code: 5; Name: 'ERROR_ACCESS_DENIED';
     Text: 'access was denied (the file or port is protected or held by another program)'),
    (Code: 6; Name: 'ERROR_INVALID_HANDLE';
     Text: 'the handle names no open unit connection'),
    (Code: 8; Name: 'ERROR_NOT_ENOUGH_MEMORY';
     Text: 'the host ran out of memory'),
    (Code: 9; Name: 'ERROR_INVALID_BLOCK';
     Text: 'logged records kept coming back out of order'),
    (Code: 13; Name: 'ERROR_INVALID_DATA';
     Text: 'the unit rejected an argument, a checksum does not match, a reply was malformed, or the firmware image failed its check'),
    (Code: 21; Name: 'ERROR_NOT_READY';
     Text: 'the unit''s serial port does not exist'),
    (Code: 22; Name: 'ERROR_BAD_COMMAND';
     Text: 'the unit did not know the command'),
    (Code: 29; Name: 'ERROR_WRITE_FAULT';
     Text: 'the connection cannot send lines'),
    (Code: 30; Name: 'ERROR_READ_FAULT';
     Text: 'the connection cannot read lines'),
    (Code: 31; Name: 'ERROR_GEN_FAILURE';
     Text: 'a device or file failed in a way the host does not name'),
    (Code: 32; Name: 'ERROR_SHARING_VIOLATION';
     Text: 'the file is held open by another program'),
    (Code: 33; Name: 'ERROR_LOCK_VIOLATION';
     Text: 'another program has locked a part of the file'),
    (Code: 86; Name: 'ERROR_INVALID_PASSWORD';
     Text: 'the unit rejected the console password'),
    (Code: 87; Name: 'ERROR_INVALID_PARAMETER';
     Text: 'an argument is not valid'),
    (Code: 113; Name: 'ERROR_NO_MORE_SEARCH_HANDLES';
     Text: 'all 256 handles are in use'),
    (Code: 170; Name: 'ERROR_BUSY';
     Text: 'the connection is already inside another call'),
    (Code: 206; Name: 'ERROR_FILENAME_EXCED_RANGE';
     Text: 'the file name is too long'),
    (Code: 1058; Name: 'ERROR_SERVICE_DISABLED';
     Text: 'the unit''s login dialogue did not show the expected prompts'),
    (Code: 1117; Name: 'ERROR_IO_DEVICE';
     Text: 'the device failed to read or write'),
    (Code: 1118; Name: 'ERROR_SERIAL_NO_DEVICE';
     Text: 'no serial port of the unit was found'),
    (Code: 1167; Name: 'ERROR_DEVICE_NOT_CONNECTED';
     Text: 'the unit''s serial port went away'),
    (Code: 1226; Name: 'ERROR_GRACEFUL_DISCONNECT';
     Text: 'the unit closed the connection'),
    (Code: 1460; Name: 'ERROR_TIMEOUT';
     Text: 'the unit did not answer in time'),
    (Code: 1921; Name: 'ERROR_CANT_RESOLVE_FILENAME';
     Text: 'the file name cannot be resolved (too many links)'),
    (Code: 10004; Name: 'WSAEINTR';
     Text: 'a socket call was interrupted'),
    (Code: 10009; Name: 'WSAEBADF';
     Text: 'the socket is not valid'),
    (Code: 10013; Name: 'WSAEACCES';
     Text: 'the socket access was denied'),
    (Code: 10014; Name: 'WSAEFAULT';
     Text: 'a socket call was given a bad address'),
    (Code: 10022; Name: 'WSAEINVAL';
     Text: 'a socket call was given an invalid argument'),
    (Code: 10024; Name: 'WSAEMFILE';
     Text: 'the host has too many sockets open'),
    (Code: 10035; Name: 'WSAEWOULDBLOCK';
     Text: 'the socket call would block'),
    (Code: 10036; Name: 'WSAEINPROGRESS';
     Text: 'a socket call is in progress'),
    (Code: 10037; Name: 'WSAEALREADY';
     Text: 'the socket call is already under way'),
    (Code: 10038; Name: 'WSAENOTSOCK';
     Text: 'the handle is no socket'),
    (Code: 10040; Name: 'WSAEMSGSIZE';
     Text: 'the message is too long'),
    (Code: 10048; Name: 'WSAEADDRINUSE';
     Text: 'the address is already in use'),
    (Code: 10049; Name: 'WSAEADDRNOTAVAIL';
     Text: 'the address is not available'),
    (Code: 10050; Name: 'WSAENETDOWN';
     Text: 'the network is down'),
    (Code: 10051; Name: 'WSAENETUNREACH';
     Text: 'the network is unreachable'),
    (Code: 10052; Name: 'WSAENETRESET';
     Text: 'the network dropped the connection on reset'),
    (Code: 10053; Name: 'WSAECONNABORTED';
     Text: 'the connection was aborted'),
    (Code: 10054; Name: 'WSAECONNRESET';
     Text: 'the unit reset the connection'),
    (Code: 10055; Name: 'WSAENOBUFS';
     Text: 'the host has no buffer space for the socket'),
    (Code: 10056; Name: 'WSAEISCONN';
     Text: 'the socket is already connected'),
    (Code: 10057; Name: 'WSAENOTCONN';
     Text: 'the socket is not connected'),
    (Code: 10060; Name: 'WSAETIMEDOUT';
     Text: 'the connection attempt timed out'),
    (Code: 10061; Name: 'WSAECONNREFUSED';
     Text: 'the unit refused the connection'),
    (Code: 10064; Name: 'WSAEHOSTDOWN';
     Text: 'the host is down'),
    (Code: 10065; Name: 'WSAEHOSTUNREACH';
     Text: 'the host is unreachable'),
    (Code: 11001; Name: 'WSAHOST_NOT_FOUND';
     Text: 'the host name does not resolve'),
    (Code: 11002; Name: 'WSATRY_AGAIN';
     Text: 'the host name could not be resolved just now'),
    (Code: 12002; Name: 'ERROR_INTERNET_TIMEOUT';
     Text: 'the FTP transfer timed out'),
    (Code: 12003; Name: 'ERROR_INTERNET_EXTENDED_ERROR';
     Text: 'the unit''s FTP server refused a step (missing folder, store failed)'),
    (Code: 12004; Name: 'ERROR_INTERNET_INTERNAL_ERROR';
     Text: 'the FTP client failed inside itself'),
    (Code: 12007; Name: 'ERROR_INTERNET_NAME_NOT_RESOLVED';
     Text: 'the FTP server name does not resolve'),
    (Code: 12014; Name: 'ERROR_INTERNET_INCORRECT_PASSWORD';
     Text: 'the FTP server rejected the password'),
    (Code: 12015; Name: 'ERROR_INTERNET_LOGIN_FAILURE';
     Text: 'the FTP login failed'),
    (Code: 12029; Name: 'ERROR_INTERNET_CANNOT_CONNECT';
     Text: 'no FTP server answered at the unit''s address'),
    (Code: 12030; Name: 'ERROR_INTERNET_CONNECTION_ABORTED';
     Text: 'the FTP connection was aborted'),
    (Code: 12031; Name: 'ERROR_INTERNET_CONNECTION_RESET';
     Text: 'the FTP connection was reset')
  );
  OduUnknownResult: TOduResultInfo = (Code: 0; Name: 'UNKNOWN';
     Text: 'a code of the operating system or network that this library does not describe');
  // END result codes

function Find(code: UInt32): Integer;
var
  i: Integer;
begin
  for i := Low(OduResults) to High(OduResults) do
    if OduResults[i].Code = code then
      Exit(i);
  Result := -1;
end;

function OduResultName(code: UInt32): string;
var
  i: Integer;
begin
  i := Find(code);
  if i < 0 then
    Result := OduUnknownResult.Name
  else
    Result := OduResults[i].Name;
end;

function OduResultText(code: UInt32): string;
var
  i: Integer;
begin
  i := Find(code);
  if i < 0 then
    Result := OduUnknownResult.Text
  else
    Result := OduResults[i].Text;
end;

function OduText(const field: array of AnsiChar): string;
var
  n: Integer;
  text: AnsiString;
begin
  n := 0;
  while (n <= High(field)) and (field[n] <> #0) do
    Inc(n);
  SetString(text, PAnsiChar(@field[0]), n);
  Result := string(text);
end;

function OduDotted(address: UInt32): string;
var
  i: Integer;
begin
  Result := '';
  for i := 0 to 3 do
  begin
    if i > 0 then
      Result := Result + '.';
    Result := Result + IntToStr((address shr (8 * i)) and $FF);
  end;
end;

end.
