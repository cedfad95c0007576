// The Pascal unit against libRV4410.so and a simulated unit
// (run_with_sim.sh sets ODU_TELNET_PORT and ODU_TEST_PASSWORD).
//   bindings_test C_LAYOUT_FILE     (the output of the record layout program)
program bindings_test;

{$mode delphi}{$H+}

uses
  SysUtils, Classes, rv4410;

var
  passed, failed: Integer;
  password: AnsiString;
  ring: TOduPhdRing;
  apd: TOduApdRing;

procedure Check(const name: string; const problem: string);
begin
  if problem = '' then
  begin
    Inc(passed);
    WriteLn('ok   ', name);
  end
  else
  begin
    Inc(failed);
    WriteLn('FAIL ', name, ': ', problem);
  end;
end;

function Expect(const what: string; actual, expected: Int64): string; overload;
begin
  if actual = expected then
    Result := ''
  else
    Result := Format('%s: %d, expected %d', [what, actual, expected]);
end;

function Expect(const what, actual, expected: string): string; overload;
begin
  if actual = expected then
    Result := ''
  else
    Result := Format('%s: "%s", expected "%s"', [what, actual, expected]);
end;

function Layout: TStringList;
var
  s: TOduStatus;
  p: TOduPhdRecord;
  ip: TOduIpSettings;
  n: TOduSensor;
  a: TOduApdRecord;

  procedure Add(const record_, field: string; base, at: Pointer);
  begin
    Result.Add(Format('%s.%s %d', [record_, field, PtrUInt(at) - PtrUInt(base)]));
  end;

begin
  Result := TStringList.Create;
  Result.Add('OduStatus size ' + IntToStr(SizeOf(s)));
  Add('OduStatus', 'model', @s, @s.model); Add('OduStatus', 'version', @s, @s.version);
  Add('OduStatus', 'serial', @s, @s.serial); Add('OduStatus', 'macAddress', @s, @s.macAddress);
  Add('OduStatus', 'ipAddress', @s, @s.ipAddress); Add('OduStatus', 'subnetMask', @s, @s.subnetMask);
  Add('OduStatus', 'defaultGateway', @s, @s.defaultGateway); Add('OduStatus', 'dhcp', @s, @s.dhcp);
  Add('OduStatus', 'password', @s, @s.password); Add('OduStatus', 'ntpServer', @s, @s.ntpServer);
  Add('OduStatus', 'measurement', @s, @s.measurement); Add('OduStatus', 'count', @s, @s.count);
  Add('OduStatus', 'head', @s, @s.head); Add('OduStatus', 'tail', @s, @s.tail);
  Add('OduStatus', 'period', @s, @s.period); Add('OduStatus', 'mode', @s, @s.mode);
  Add('OduStatus', 'pfail', @s, @s.pfail); Add('OduStatus', 'fan', @s, @s.fan);
  Add('OduStatus', 'next', @s, @s.next); Add('OduStatus', 'time', @s, @s.time);
  Result.Add('OduPhdRecord size ' + IntToStr(SizeOf(p)));
  Add('OduPhdRecord', 'time', @p, @p.time); Add('OduPhdRecord', 'code', @p, @p.code);
  Result.Add('OduIpSettings size ' + IntToStr(SizeOf(ip)));
  Add('OduIpSettings', 'ipAddress', @ip, @ip.ipAddress); Add('OduIpSettings', 'subnetMask', @ip, @ip.subnetMask);
  Add('OduIpSettings', 'defaultGateway', @ip, @ip.defaultGateway); Add('OduIpSettings', 'dhcp', @ip, @ip.dhcp);
  Result.Add('OduSensor size ' + IntToStr(SizeOf(n)));
  Add('OduSensor', 'reserved', @n, @n.reserved); Add('OduSensor', 'adjustTime', @n, @n.adjustTime);
  Add('OduSensor', 'rangeLow', @n, @n.rangeLow); Add('OduSensor', 'rangeHigh', @n, @n.rangeHigh);
  Add('OduSensor', 'offset', @n, @n.offset); Add('OduSensor', 'gain', @n, @n.gain);
  Add('OduSensor', 'zeroCode', @n, @n.zeroCode); Add('OduSensor', 'checksum', @n, @n.checksum);
  Result.Add('OduApdRecord size ' + IntToStr(SizeOf(a)));
  Add('OduApdRecord', 'time', @a, @a.time); Add('OduApdRecord', 'value', @a, @a.value);
  Add('OduApdRecord', 'relativeCode', @a, @a.relativeCode);
end;

function CheckLayout(const cFile: string): string;
var
  c, here: TStringList;
begin
  c := TStringList.Create;
  here := Layout;
  try
    c.LoadFromFile(cFile);
    if c.Text = here.Text then
      Result := ''
    else
      Result := 'C:' + LineEnding + c.Text + 'Pascal:' + LineEnding + here.Text;
  finally
    c.Free;
    here.Free;
  end;
end;

function Open(out handle: Int32): string;
var
  code: UInt32;
begin
  code := odu_Open(handle, ODU_CONNECTION_NETWORK, '127.0.0.1', PAnsiChar(password));
  Result := Expect('odu_Open', code, 0);
end;

function Status: string;
var
  h: Int32;
  s: TOduStatus;
  code: UInt32;
begin
  Result := Open(h);
  if Result <> '' then Exit;
  FillChar(s, SizeOf(s), 0);
  // Pascal leaves the order of operands open: every call is a statement.
  code := odu_GetStatus(h, s);
  Result := Expect('result', code, 0) + Expect('model', OduText(s.model), 'RV44-10') +
            Expect('ip', OduDotted(s.ipAddress), '192.168.0.10') + Expect('count', s.count, ODU_LOG_RING_SIZE);
  odu_Close(h);
end;

function WrappingRange: string;
var
  h: Int32;
  code: UInt32;
  slot, step: Integer;
begin
  Result := Open(h);
  if Result <> '' then Exit;
  FillChar(ring, SizeOf(ring), 0);
  code := odu_GetPHD(h, ring, 14990, 20);
  odu_Close(h);
  Result := Expect('result', code, 0);
  // Slot k of the full ring was logged a minute after slot k - 1.
  for slot := 14991 to 15009 do
  begin
    if slot = 15000 then step := -14999 * 60 else step := 60;
    Result := Result + Expect('slot ' + IntToStr(slot),
      ring[slot mod 15000].time - ring[(slot - 1) mod 15000].time, step);
  end;
  Result := Result + Expect('untouched slot', ring[10].time, 0);
end;

function UserText(const text: AnsiString): string;
var
  h: Int32;
  buffer: array[0..ODU_USER_TEXT_SIZE] of AnsiChar;
  setCode, getCode: UInt32;
  got: string;
begin
  Result := Open(h);
  if Result <> '' then Exit;
  setCode := odu_SetUserText(h, PAnsiChar(text));
  getCode := odu_GetUserText(h, @buffer[0], SizeOf(buffer));
  odu_Close(h);
  got := OduText(buffer);
  Result := Expect('set', setCode, 0) + Expect('get', getCode, 0);
  if got <> string(text) then
    Result := Result + Format('read back %d characters, starting "%s"', [Length(got), Copy(got, 1, 20)]);
end;

function Bits(value: Single): string;
begin
  Result := IntToHex(PUInt32(@value)^, 8);
end;

function Converted: string;
var
  sensors: TOduSensors;
  c: Integer;
  code: UInt32;
  valid, missing: string;
begin
  FillChar(sensors, SizeOf(sensors), 0);
  for c := 0 to 5 do
    odu_GetDefaultSensor(c, sensors);
  FillChar(ring, SizeOf(ring), 0);
  FillChar(apd, SizeOf(apd), 0);
  ring[14999].time := 1709622489;
  for c := 0 to 5 do
  begin
    ring[14999].code[c] := 2048;
    ring[0].code[c] := $8000;
  end;
  code := odu_PHDtoAPD(ring, apd, 14999, 2, sensors);
  Result := Expect('result', code, 0);
  valid := '';
  missing := '';
  for c := 0 to 4 do
  begin
    valid := valid + Bits(apd[14999].value[c]) + ' ';
    missing := missing + Bits(apd[0].value[c]) + ' ';
  end;
  Result := Result + Expect('time', apd[14999].time, 1709622489) +
    Expect('values', valid, '422F8000 4221519C 41401CD8 40948B37 3E6B851E ') +
    Expect('missing', missing, '4479F99A 4479F99A 4479FFF0 42C7FFF3 411FFFF6 ') +
    Expect('channel 5', apd[14999].relativeCode, 2048) +
    Expect('checksum', odu_CheckSensorSum(sensors[4]), 0);
end;

function WrongPassword: string;
var
  h: Int32;
  code: UInt32;
begin
  code := odu_Open(h, ODU_CONNECTION_NETWORK, '127.0.0.1', 'not-the-password');
  Result := Expect('code', code, 86) + Expect('name', OduResultName(code), 'ERROR_INVALID_PASSWORD') +
            Expect('text', OduResultText(code), 'the unit rejected the console password');
end;

begin
  password := AnsiString(GetEnvironmentVariable('ODU_TEST_PASSWORD'));
  Check('records are laid out as the C header declares', CheckLayout(ParamStr(1)));
  Check('status', Status);
  Check('a log range across the wrap', WrappingRange);
  Check('user text of 0 characters reads back', UserText(''));
  Check('user text of 600 characters reads back', UserText(StringOfChar('x', 600)));
  Check('user text of 7168 characters reads back', UserText(StringOfChar('y', ODU_USER_TEXT_SIZE)));
  Check('records converted with the default calibration', Converted);
  Check('a wrong password gives its code and text', WrongPassword);
  WriteLn(passed, ' passed, ', failed, ' failed');
  if failed > 0 then
    Halt(1);
end.
