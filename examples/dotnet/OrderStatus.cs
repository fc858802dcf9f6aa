// Counts the orders of orders files by status and city, from the header
// line to the first empty line. Given several files, it reads them all at
// once, a line of each in turn, each through a reader object of its own.
//
//     mono OrderStatus.exe FILE...
//
// The declarations are those a Windows .NET host uses: on 32-bit Windows the
// library's functions are stdcall, and the 64-bit and Linux runtimes ignore
// the calling convention. The runtime finds Lintrow.dll, or libLintrow.so on
// Linux, on its usual search path.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;

static class Lintrow
{
    public const int MaxLineLength = 1024;
    public const int HfileError = -1;
    public const int StatusLine = 1;
    const string Library = "Lintrow";
    const CallingConvention Call = CallingConvention.StdCall;

    // The reader objects (library 1.1 or later): any number of readers, each
    // an opaque pointer. A path or delimiter goes in as bytes in the host's
    // code page (UTF-8 here).
    [DllImport(Library, CallingConvention = Call)]
    public static extern int lintrow_version_number();
    [DllImport(Library, CallingConvention = Call)]
    public static extern IntPtr lintrow_create_reader();
    [DllImport(Library, CallingConvention = Call)]
    public static extern void lintrow_destroy_reader(IntPtr reader);
    [DllImport(Library, CallingConvention = Call, CharSet = CharSet.Ansi, BestFitMapping = false)]
    public static extern int lintrow_open_path(IntPtr reader, string path);
    [DllImport(Library, CallingConvention = Call, CharSet = CharSet.Ansi, BestFitMapping = false)]
    public static extern void lintrow_set_delim(IntPtr reader, string delimiter);
    [DllImport(Library, CallingConvention = Call)]
    public static extern int lintrow_next_line(IntPtr reader);
    [DllImport(Library, CallingConvention = Call)]
    public static extern int lintrow_status(IntPtr reader);
    [DllImport(Library, CallingConvention = Call)]
    public static extern int lintrow_error(IntPtr reader);
    // The current line in the reader's own memory, valid until its next scan.
    [DllImport(Library, CallingConvention = Call)]
    public static extern IntPtr lintrow_line_view(IntPtr reader, out int length);
}

// One open file, through a reader object of its own.
sealed class OrdersFile : IDisposable
{
    IntPtr reader;
    readonly byte[] bytes = new byte[Lintrow.MaxLineLength];

    public OrdersFile(string path)
    {
        if (Lintrow.lintrow_version_number() < 10100) throw new InvalidOperationException("the library is older than 1.1");
        reader = Lintrow.lintrow_create_reader();
        if (reader == IntPtr.Zero) throw new OutOfMemoryException();
        if (Lintrow.lintrow_open_path(reader, path) == Lintrow.HfileError)
        {
            int error = Lintrow.lintrow_error(reader);
            Dispose();
            throw new System.IO.FileNotFoundException("cannot open " + path + " (error " + error + ")");
        }
        Lintrow.lintrow_set_delim(reader, ",");
    }

    public void Dispose()
    {
        Lintrow.lintrow_destroy_reader(reader);
        reader = IntPtr.Zero;
    }

    // The fields of the next whole line; null at the end of the file or an
    // empty line. A line longer than MaxLineLength comes in pieces: a full
    // piece goes on in the next scan, and a 0 from that scan is the end of
    // the long line (its line feed), not an empty line. The pieces are joined
    // as bytes and the line decoded once, so a character cut between two
    // pieces comes back whole.
    public List<string> NextLine()
    {
        int length = Lintrow.lintrow_next_line(reader);
        if (length == 0) return null;
        var line = new List<byte>();
        AddPiece(line);
        while (length == Lintrow.MaxLineLength && (length = Lintrow.lintrow_next_line(reader)) > 0) AddPiece(line);
        return Encoding.UTF8.GetString(line.ToArray()).Split(',').ToList();
    }

    void AddPiece(List<byte> line)
    {
        int length;
        IntPtr view = Lintrow.lintrow_line_view(reader, out length);
        Marshal.Copy(view, bytes, 0, length);
        line.AddRange(new ArraySegment<byte>(bytes, 0, length));
    }
}

// The counts of one file, filled a line at a time.
sealed class Tally
{
    public List<string> Header;
    public bool Done;
    public readonly SortedDictionary<string, int> ByStatus = new SortedDictionary<string, int>(StringComparer.Ordinal);
    public readonly SortedDictionary<string, int> ByCity = new SortedDictionary<string, int>(StringComparer.Ordinal);
}

static class OrderStatus
{
    static string Counts(SortedDictionary<string, int> counts)
    {
        return string.Join("  ", counts.Select(pair => pair.Key + "=" + pair.Value));
    }

    static void Add(SortedDictionary<string, int> counts, string key)
    {
        int count;
        counts.TryGetValue(key, out count);
        counts[key] = count + 1;
    }

    static int Main(string[] arguments)
    {
        // The file is UTF-8, so the output is too, whatever the locale
        // (a bare system has none, and Mono would then write '?').
        Console.OutputEncoding = new UTF8Encoding(false);
        if (arguments.Length == 0)
        {
            Console.Error.WriteLine("usage: OrderStatus.exe FILE...");
            return 2;
        }
        var files = new List<OrdersFile>();
        try
        {
            foreach (string path in arguments) files.Add(new OrdersFile(path));
            var tallies = arguments.Select(path => new Tally()).ToList();
            // A line of each file in turn, until every file has ended.
            while (tallies.Any(tally => !tally.Done))
            {
                for (int i = 0; i < files.Count; ++i)
                {
                    Tally tally = tallies[i];
                    if (tally.Done) continue;
                    List<string> row = files[i].NextLine();
                    if (row == null) tally.Done = tally.Header != null;
                    else if (tally.Header == null) { if (row[0] == "order_id") tally.Header = row; }
                    else if (row.Count >= tally.Header.Count)
                    {
                        Add(tally.ByStatus, row[tally.Header.IndexOf("status")]);
                        Add(tally.ByCity, row[tally.Header.IndexOf("city")]);
                    }
                    if (row == null && tally.Header == null) throw new InvalidOperationException("no header line in " + arguments[i]);
                }
            }
            for (int i = 0; i < files.Count; ++i)
            {
                if (files.Count > 1) Console.WriteLine(System.IO.Path.GetFileName(arguments[i]));
                Console.WriteLine("status    " + Counts(tallies[i].ByStatus));
                Console.WriteLine("city      " + Counts(tallies[i].ByCity));
            }
        }
        catch (Exception error)
        {
            Console.Error.WriteLine("OrderStatus: " + error.Message);
            return 1;
        }
        finally
        {
            foreach (OrdersFile file in files) file.Dispose();
        }
        return 0;
    }
}
