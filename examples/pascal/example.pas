// Prints a unit's status and its last ten logged records.
//   example HOST      (password in ODU_PASSWORD; port in ODU_TELNET_PORT)
program example;

{$ifdef FPC}{$mode delphi}{$endif}{$H+}

uses
  SysUtils, DateUtils, rv4410;

var
  unitHandle, i, c: Int32;
  rc, first: UInt32;
  status: TOduStatus;
  ring: POduPhdRing;
  line: string;

procedure Fail(const doing: string; rc: UInt32);
begin
  WriteLn(ErrOutput, doing, ': ', rc, ' ', OduResultName(rc), ': ', OduResultText(rc));
  Halt(1);
end;

begin
  rc := odu_Open(unitHandle, ODU_CONNECTION_NETWORK, PAnsiChar(AnsiString(ParamStr(1))),
                   PAnsiChar(AnsiString(GetEnvironmentVariable('ODU_PASSWORD'))));
  if rc <> 0 then Fail('open', rc);
  FillChar(status, SizeOf(status), 0);
  rc := odu_GetStatus(unitHandle, status);
  if rc <> 0 then Fail('status', rc);
  WriteLn(OduText(status.model), ' ', OduText(status.serial), ' at ', OduDotted(status.ipAddress),
          ', ', status.count, ' records');
  // Head is the slot the next record goes to: the last ten end before it.
  New(ring);
  first := (status.head - 10 + ODU_LOG_RING_SIZE) mod ODU_LOG_RING_SIZE;
  rc := odu_GetPHD(unitHandle, ring^, first, 10);
  if rc <> 0 then Fail('records', rc);
  for i := 0 to 9 do
    with ring^[(first + i) mod ODU_LOG_RING_SIZE] do
    begin
      line := FormatDateTime('yyyy-mm-dd hh:nn:ss', UnixToDateTime(time));
      for c := 0 to 5 do
        line := line + ' ' + IntToStr(code[c]);
      WriteLn(line);
    end;
  Dispose(ring);
  odu_Close(unitHandle);
end.
