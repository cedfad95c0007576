// The C# declarations against libRV4410.so and a simulated unit
// (run_with_sim.sh sets ODU_TELNET_PORT and ODU_TEST_PASSWORD).
//   BindingsTest.exe RECORD_LAYOUT_PROGRAM
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using Rv4410Interop;

static class BindingsTest
{
    static int passed, failed;
    static readonly string Password = Environment.GetEnvironmentVariable("ODU_TEST_PASSWORD");

    static void Check(string name, Func<string> test)
    {
        string problem;
        try { problem = test(); }
        catch (Exception e) { problem = e.ToString(); }
        if (problem == null) { passed++; Console.WriteLine("ok   " + name); }
        else { failed++; Console.WriteLine("FAIL " + name + ": " + problem); }
    }

    static string Expect<T>(string what, T actual, T expected)
    {
        return EqualityComparer<T>.Default.Equals(actual, expected) ? null
            : what + ": " + actual + ", expected " + expected;
    }

    static IEnumerable<string> Layout()
    {
        var records = new[] { typeof(OduStatus), typeof(OduPhdRecord), typeof(OduIpSettings),
                              typeof(OduSensor), typeof(OduApdRecord) };
        foreach (var record in records)
        {
            yield return record.Name + " size " + Marshal.SizeOf(record);
            foreach (var field in record.GetFields())
                yield return record.Name + "." + field.Name + " " + Marshal.OffsetOf(record, field.Name);
        }
    }

    static string[] Run(string program)
    {
        var start = new ProcessStartInfo(program) { RedirectStandardOutput = true, UseShellExecute = false };
        using (var p = Process.Start(start))
        {
            string all = p.StandardOutput.ReadToEnd();
            p.WaitForExit();
            return all.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        }
    }

    static int Open()
    {
        int handle;
        uint code = Rv4410.odu_Open(out handle, Rv4410.ConnectionNetwork, "127.0.0.1", Password);
        if (code != 0) throw new Exception("odu_Open: " + code + " " + Rv4410.ResultName(code));
        return handle;
    }

    static string WithUnit(Func<int, string> test)
    {
        int handle = Open();
        try { return test(handle); }
        finally { Rv4410.odu_Close(handle); }
    }

    static uint Bits(float value) { return BitConverter.ToUInt32(BitConverter.GetBytes(value), 0); }

    static int Main(string[] args)
    {
        Check("records are laid out as the C header declares", () =>
        {
            string[] c = Run(args[0]), here = Layout().ToArray();
            for (int i = 0; i < Math.Max(c.Length, here.Length); i++)
            {
                string a = i < c.Length ? c[i] : "(none)", b = i < here.Length ? here[i] : "(none)";
                if (a != b) return "C has \"" + a + "\", C# \"" + b + "\"";
            }
            return null;
        });

        Check("status", () => WithUnit(h =>
        {
            OduStatus s;
            uint code = Rv4410.odu_GetStatus(h, out s);
            return Expect("result", code, 0u) ?? Expect("model", Rv4410.Text(s.model), "RV44-10") ??
                   Expect("ip", Rv4410.Dotted(s.ipAddress), "192.168.0.10") ??
                   Expect("count", s.count, Rv4410.LogRingSize) ??
                   Expect("time set", Rv4410.Time(s.time).HasValue, true);
        }));

        Check("a log range across the wrap", () => WithUnit(h =>
        {
            var ring = Rv4410.NewRing();
            uint code = Rv4410.odu_GetPHD(h, ring, 14990, 20);
            // Slot k of the full ring was logged a minute after slot k - 1.
            for (int slot = 14991; slot < 15010; slot++)
            {
                int before = ring[(slot - 1) % 15000].time, at = ring[slot % 15000].time;
                int step = slot == 15000 ? -14999 * 60 : 60;
                if (at - before != step) return "slot " + slot + ": " + (at - before) + " s after the one before";
            }
            return Expect("result", code, 0u) ?? Expect("untouched slot", ring[10].time, 0);
        }));

        foreach (string text in new[] { "", "abc", new string('x', 600), new string('y', Rv4410.UserTextSize) })
        {
            Check("user text of " + text.Length + " characters reads back", () => WithUnit(h =>
            {
                uint set = Rv4410.odu_SetUserText(h, text);
                var buffer = new byte[Rv4410.UserTextSize + 1];
                uint get = Rv4410.odu_GetUserText(h, buffer, buffer.Length);
                return Expect("set", set, 0u) ?? Expect("get", get, 0u) ??
                       Expect("text", Rv4410.Text(buffer), text);
            }));
        }

        Check("records converted with the default calibration", () =>
        {
            var sensors = new OduSensor[6];
            for (uint c = 0; c < 6; c++) Rv4410.odu_GetDefaultSensor(c, sensors);
            var raw = Rv4410.NewRing();
            raw[14999].time = 1709622489;
            for (int i = 0; i < 6; i++) { raw[14999].code[i] = 2048; raw[0].code[i] = 0x8000; }
            var output = Rv4410.NewApdRing();
            uint code = Rv4410.odu_PHDtoAPD(raw, output, 14999, 2, sensors);
            var valid = output[14999].value.Select(Bits).ToArray();
            var missing = output[0].value.Select(Bits).ToArray();
            return Expect("result", code, 0u) ?? Expect("time", output[14999].time, 1709622489) ??
                   Expect("values", string.Join(",", valid.Select(b => b.ToString("X8"))),
                          "422F8000,4221519C,41401CD8,40948B37,3E6B851E") ??
                   Expect("missing", string.Join(",", missing.Select(b => b.ToString("X8"))),
                          "4479F99A,4479F99A,4479FFF0,42C7FFF3,411FFFF6") ??
                   Expect("channel 5", output[14999].relativeCode, 2048u) ??
                   Expect("checksum", Rv4410.odu_CheckSensorSum(ref sensors[4]), 0u);
        });

        Check("a wrong password gives its code and text", () =>
        {
            int handle;
            uint code = Rv4410.odu_Open(out handle, Rv4410.ConnectionNetwork, "127.0.0.1", "not-the-password");
            return Expect("code", code, 86u) ?? Expect("name", Rv4410.ResultName(code), "ERROR_INVALID_PASSWORD") ??
                   Expect("text", Rv4410.ResultText(code), "the unit rejected the console password");
        });

        Console.WriteLine(passed + " passed, " + failed + " failed");
        return failed == 0 ? 0 : 1;
    }
}
