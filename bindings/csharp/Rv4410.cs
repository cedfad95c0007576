// Declarations of the RV4410 library for C# (and, through the same
// assembly, VB.NET). The methods carry the exports' names and argument
// order; every call returns the library's result code (0: success).
//
// Windows: the host process and RV4410.dll have the same bitness: the win32
// DLL for an x86 (or "Prefer 32-bit") host, the x64 DLL for an x64 one.
// Linux (mono): DllImport("RV4410") finds libRV4410.so in the system's library
// folders or on LD_LIBRARY_PATH; stdcall is the platform's convention there.
//
// The port of the unit's console and the serial device are settings of the
// library read from the environment when odu_Open runs (ODU_TELNET_PORT,
// ODU_SERIAL_PORT): set them with Environment.SetEnvironmentVariable first.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Rv4410Interop
{
    // Character fields are fixed-width bytes: a value that fills its field
    // has no terminating zero. Rv4410.Text reads one.
    [StructLayout(LayoutKind.Sequential)]
    public struct OduStatus
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 14)] public byte[] model;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 16)] public byte[] version;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 16)] public byte[] serial;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 18)] public byte[] macAddress;
        public uint ipAddress;      // network byte order
        public uint subnetMask;     // network byte order
        public uint defaultGateway; // network byte order
        public int dhcp;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)] public byte[] password;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 192)] public byte[] ntpServer;
        public int measurement;     // 1 started
        public int count;
        public int head;            // the slot the next record goes to
        public int tail;            // the slot of the oldest record
        public int period;
        public int mode;            // 1 "L", 0 "S"
        public int pfail;           // 1 "C", 0 "H"
        public int fan;             // 0 "H", 1 "R", 2 "A"
        public int next;
        public int time;            // seconds since 1970 UTC
    }

    // One logged record: raw codes; bit 15 set marks a missing value.
    [StructLayout(LayoutKind.Sequential)]
    public struct OduPhdRecord
    {
        public int time;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 6)] public ushort[] code;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct OduIpSettings
    {
        public uint ipAddress;      // network byte order
        public uint subnetMask;     // network byte order
        public uint defaultGateway; // network byte order
        public uint dhcp;
    }

    // Calibration record of one channel; checksum is the sum of words 0 to 6.
    [StructLayout(LayoutKind.Sequential)]
    public struct OduSensor
    {
        public uint reserved;
        public uint adjustTime;
        public float rangeLow;
        public float rangeHigh;
        public float offset;
        public float gain;
        public uint zeroCode;
        public uint checksum;
    }

    // One converted record.
    [StructLayout(LayoutKind.Sequential)]
    public struct OduApdRecord
    {
        public int time;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 5)] public float[] value;
        public uint relativeCode;
    }

    public static class Rv4410
    {
        const string Library = "RV4410";
        const CallingConvention Convention = CallingConvention.StdCall;

        public const int LogRingSize = 15000;
        public const int ConnectionNetwork = 1;
        public const int ConnectionUsb = 2;
        public const int TimeInvalid = unchecked((int)0x80000000);
        public const int UserTextSize = 7168;

        // Record sizes of the C header; a mismatch stops the first use.
        static Rv4410()
        {
            Expect(typeof(OduStatus), 376);
            Expect(typeof(OduPhdRecord), 16);
            Expect(typeof(OduIpSettings), 16);
            Expect(typeof(OduSensor), 32);
            Expect(typeof(OduApdRecord), 28);
        }

        static void Expect(Type record, int size)
        {
            int actual = Marshal.SizeOf(record);
            if (actual != size)
                throw new InvalidOperationException(record.Name + " is " + actual +
                    " bytes here, the library's is " + size);
        }

        [DllImport(Library, CallingConvention = Convention)]
        public static extern void odu_GetDllVersion(StringBuilder buffer, int size);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_Open(out int handle, int kind, string target, string password);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_Close(int handle);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_GetStatus(int handle, out OduStatus status);
        // sensors: 6 records.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_GetSensor(int handle, [Out] OduSensor[] sensors);
        // A text of size bytes or more fills buffer without a terminating zero.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_GetUserText(int handle, [Out] byte[] buffer, int size);
        // records: LogRingSize records; slot i lands in records[i].
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_GetPHD(int handle, [In, Out] OduPhdRecord[] records, uint start, uint count);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetIpAddress(int handle, ref OduIpSettings settings);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetPassword(int handle, string password);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetNtpServer(int handle, string server);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetPeriod(int handle, uint period);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetMode(int handle, int mode);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetPfail(int handle, int pfail);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetFanCtrl(int handle, int fan);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetTime(int handle, int time);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetSensor(int handle, [In] OduSensor[] sensors);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetUserText(int handle, string text);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_Reboot(int handle);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_Factory(int handle);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_Reset(int handle);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_Start(int handle, int now);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_Stop(int handle);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_MeasurePHD(int handle, out OduPhdRecord record);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SaveToFlash(int handle);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_RestorFromFlash(int handle);
        // file "*" fills the unit's memory with defaults. Progress goes to
        // window as message (wParam 1: range in lParam's low and high words;
        // wParam 0: position).
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_UpdateFirmware(int handle, string file, IntPtr window, uint message);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_SetSensorSum(ref OduSensor sensor);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_CheckSensorSum(ref OduSensor sensor);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_GetDefaultSensor(uint channel, [In, Out] OduSensor[] sensors);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_AdjustSensor(uint kind, [In, Out] OduSensor[] sensors, float[] values);
        // records and output: LogRingSize records each, indexed by ring slot.
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_PHDtoAPD([In] OduPhdRecord[] records, [In, Out] OduApdRecord[] output,
                                               uint start, uint count, [In] OduSensor[] sensors);
        [DllImport(Library, CallingConvention = Convention)]
        public static extern uint odu_CheckFirmwareFile(string file, out int first, out int second);

        // Builds other than Windows: a progress "window" that calls proc.
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate void ProgressProc(IntPtr context, uint message, UIntPtr wParam, IntPtr lParam);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern IntPtr odu_CreateProgressWindow(ProgressProc proc, IntPtr context);
        [DllImport(Library, CallingConvention = CallingConvention.Cdecl)]
        public static extern void odu_DestroyProgressWindow(IntPtr window);

        // A fixed-width character field as text, up to its first zero byte.
        public static string Text(byte[] field)
        {
            int length = Array.IndexOf(field, (byte)0);
            return Encoding.Default.GetString(field, 0, length < 0 ? field.Length : length);
        }

        // A uint32 in network byte order as dotted text.
        public static string Dotted(uint address)
        {
            return (address & 0xFF) + "." + (address >> 8 & 0xFF) + "." +
                   (address >> 16 & 0xFF) + "." + (address >> 24);
        }

        public static DateTime? Time(int seconds)
        {
            if (seconds == TimeInvalid) return null;
            return new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc).AddSeconds(seconds);
        }

        // A record array of LogRingSize, its code arrays allocated.
        public static OduPhdRecord[] NewRing()
        {
            var ring = new OduPhdRecord[LogRingSize];
            for (int i = 0; i < ring.Length; i++) ring[i].code = new ushort[6];
            return ring;
        }

        // A converted-record array of LogRingSize, its value arrays allocated.
        public static OduApdRecord[] NewApdRing()
        {
            var ring = new OduApdRecord[LogRingSize];
            for (int i = 0; i < ring.Length; i++) ring[i].value = new float[5];
            return ring;
        }

        struct ResultInfo
        {
            public readonly uint Code;
            public readonly string Name, Text;
            public ResultInfo(uint code, string name, string text) { Code = code; Name = name; Text = text; }
        }

        // The Windows name of a result code ("ERROR_INVALID_PASSWORD"), or "UNKNOWN".
        public static string ResultName(uint code)
        {
            foreach (var r in Results) if (r.Code == code) return r.Name;
            return UnknownResult.Name;
        }

        // What a result code means when this library returns it.
        public static string ResultText(uint code)
        {
            foreach (var r in Results) if (r.Code == code) return r.Text;
            return UnknownResult.Text;
        }

        // BEGIN result codes (generated by bindings/result_tables.py from the library's table; do not edit)
        static readonly ResultInfo[] Results = {
            new ResultInfo(0, "ERROR_SUCCESS", "success"),
            new ResultInfo(1, "ERROR_INVALID_FUNCTION", "the connection does not offer the operation, or the unit answered with an error line"),
            new ResultInfo(2, "ERROR_FILE_NOT_FOUND", "the file does not exist, or the unit found no uploaded firmware image"),
            new ResultInfo(3, "ERROR_PATH_NOT_FOUND", "the folder of the file does not exist"),
            new ResultInfo(4, "ERROR_TOO_MANY_OPEN_FILES", "the host has too many files open"),
            new ResultInfo(5, "ERROR_ACCESS_DENIED", "access was denied (the file or port is protected or held by another program)"),
            new ResultInfo(6, "ERROR_INVALID_HANDLE", "the handle names no open unit connection"),
            new ResultInfo(8, "ERROR_NOT_ENOUGH_MEMORY", "the host ran out of memory"),
            new ResultInfo(9, "ERROR_INVALID_BLOCK", "logged records kept coming back out of order"),
            new ResultInfo(13, "ERROR_INVALID_DATA", "the unit rejected an argument, a checksum does not match, a reply was malformed, or the firmware image failed its check"),
            new ResultInfo(21, "ERROR_NOT_READY", "the unit's serial port does not exist"),
            new ResultInfo(22, "ERROR_BAD_COMMAND", "the unit did not know the command"),
            new ResultInfo(29, "ERROR_WRITE_FAULT", "the connection cannot send lines"),
            new ResultInfo(30, "ERROR_READ_FAULT", "the connection cannot read lines"),
            new ResultInfo(31, "ERROR_GEN_FAILURE", "a device or file failed in a way the host does not name"),
            new ResultInfo(32, "ERROR_SHARING_VIOLATION", "the file is held open by another program"),
            new ResultInfo(33, "ERROR_LOCK_VIOLATION", "another program has locked a part of the file"),
            new ResultInfo(86, "ERROR_INVALID_PASSWORD", "the unit rejected the console password"),
            new ResultInfo(87, "ERROR_INVALID_PARAMETER", "an argument is not valid"),
            new ResultInfo(113, "ERROR_NO_MORE_SEARCH_HANDLES", "all 256 handles are in use"),
            new ResultInfo(170, "ERROR_BUSY", "the connection is already inside another call"),
            new ResultInfo(206, "ERROR_FILENAME_EXCED_RANGE", "the file name is too long"),
            new ResultInfo(1058, "ERROR_SERVICE_DISABLED", "the unit's login dialogue did not show the expected prompts"),
            new ResultInfo(1117, "ERROR_IO_DEVICE", "the device failed to read or write"),
            new ResultInfo(1118, "ERROR_SERIAL_NO_DEVICE", "no serial port of the unit was found"),
            new ResultInfo(1167, "ERROR_DEVICE_NOT_CONNECTED", "the unit's serial port went away"),
            new ResultInfo(1226, "ERROR_GRACEFUL_DISCONNECT", "the unit closed the connection"),
            new ResultInfo(1460, "ERROR_TIMEOUT", "the unit did not answer in time"),
            new ResultInfo(1921, "ERROR_CANT_RESOLVE_FILENAME", "the file name cannot be resolved (too many links)"),
            new ResultInfo(10004, "WSAEINTR", "a socket call was interrupted"),
            new ResultInfo(10009, "WSAEBADF", "the socket is not valid"),
            new ResultInfo(10013, "WSAEACCES", "the socket access was denied"),
            new ResultInfo(10014, "WSAEFAULT", "a socket call was given a bad address"),
            new ResultInfo(10022, "WSAEINVAL", "a socket call was given an invalid argument"),
            new ResultInfo(10024, "WSAEMFILE", "the host has too many sockets open"),
            new ResultInfo(10035, "WSAEWOULDBLOCK", "the socket call would block"),
            new ResultInfo(10036, "WSAEINPROGRESS", "a socket call is in progress"),
            new ResultInfo(10037, "WSAEALREADY", "the socket call is already under way"),
            new ResultInfo(10038, "WSAENOTSOCK", "the handle is no socket"),
            new ResultInfo(10040, "WSAEMSGSIZE", "the message is too long"),
            new ResultInfo(10048, "WSAEADDRINUSE", "the address is already in use"),
            new ResultInfo(10049, "WSAEADDRNOTAVAIL", "the address is not available"),
            new ResultInfo(10050, "WSAENETDOWN", "the network is down"),
            new ResultInfo(10051, "WSAENETUNREACH", "the network is unreachable"),
            new ResultInfo(10052, "WSAENETRESET", "the network dropped the connection on reset"),
            new ResultInfo(10053, "WSAECONNABORTED", "the connection was aborted"),
            new ResultInfo(10054, "WSAECONNRESET", "the unit reset the connection"),
            new ResultInfo(10055, "WSAENOBUFS", "the host has no buffer space for the socket"),
            new ResultInfo(10056, "WSAEISCONN", "the socket is already connected"),
            new ResultInfo(10057, "WSAENOTCONN", "the socket is not connected"),
            new ResultInfo(10060, "WSAETIMEDOUT", "the connection attempt timed out"),
            new ResultInfo(10061, "WSAECONNREFUSED", "the unit refused the connection"),
            new ResultInfo(10064, "WSAEHOSTDOWN", "the host is down"),
            new ResultInfo(10065, "WSAEHOSTUNREACH", "the host is unreachable"),
            new ResultInfo(11001, "WSAHOST_NOT_FOUND", "the host name does not resolve"),
            new ResultInfo(11002, "WSATRY_AGAIN", "the host name could not be resolved just now"),
            new ResultInfo(12002, "ERROR_INTERNET_TIMEOUT", "the FTP transfer timed out"),
            new ResultInfo(12003, "ERROR_INTERNET_EXTENDED_ERROR", "the unit's FTP server refused a step (missing folder, store failed)"),
            new ResultInfo(12004, "ERROR_INTERNET_INTERNAL_ERROR", "the FTP client failed inside itself"),
            new ResultInfo(12007, "ERROR_INTERNET_NAME_NOT_RESOLVED", "the FTP server name does not resolve"),
            new ResultInfo(12014, "ERROR_INTERNET_INCORRECT_PASSWORD", "the FTP server rejected the password"),
            new ResultInfo(12015, "ERROR_INTERNET_LOGIN_FAILURE", "the FTP login failed"),
            new ResultInfo(12029, "ERROR_INTERNET_CANNOT_CONNECT", "no FTP server answered at the unit's address"),
            new ResultInfo(12030, "ERROR_INTERNET_CONNECTION_ABORTED", "the FTP connection was aborted"),
            new ResultInfo(12031, "ERROR_INTERNET_CONNECTION_RESET", "the FTP connection was reset"),
        };
        static readonly ResultInfo UnknownResult = new ResultInfo(0, "UNKNOWN", "a code of the operating system or network that this library does not describe");
        // END result codes
    }
}
