// Prints a unit's status and its last ten logged records.
//   mono Example.exe HOST      (password in ODU_PASSWORD; port in ODU_TELNET_PORT)
using System;
using Rv4410Interop;

static class Example
{
    static int Fail(string doing, uint code)
    {
        Console.Error.WriteLine(doing + ": " + code + " " + Rv4410.ResultName(code) + ": " + Rv4410.ResultText(code));
        return 1;
    }

    static int Main(string[] args)
    {
        int unit;
        uint code = Rv4410.odu_Open(out unit, Rv4410.ConnectionNetwork, args[0],
                                    Environment.GetEnvironmentVariable("ODU_PASSWORD"));
        if (code != 0) return Fail("open", code);
        try
        {
            OduStatus status;
            if ((code = Rv4410.odu_GetStatus(unit, out status)) != 0) return Fail("status", code);
            Console.WriteLine(Rv4410.Text(status.model) + " " + Rv4410.Text(status.serial) + " at " +
                              Rv4410.Dotted(status.ipAddress) + ", " + status.count + " records");
            // Head is the slot the next record goes to: the last ten end before it.
            var ring = Rv4410.NewRing();
            uint first = (uint)((status.head - 10 + Rv4410.LogRingSize) % Rv4410.LogRingSize);
            if ((code = Rv4410.odu_GetPHD(unit, ring, first, 10)) != 0) return Fail("records", code);
            for (uint i = 0; i < 10; i++)
            {
                OduPhdRecord r = ring[(first + i) % Rv4410.LogRingSize];
                Console.WriteLine(Rv4410.Time(r.time)?.ToString("u") + " " + string.Join(" ", r.code));
            }
            return 0;
        }
        finally { Rv4410.odu_Close(unit); }
    }
}
