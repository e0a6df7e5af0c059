// crash report: async-signal-safe formatting of the fault, registers, code bytes and stack
#include "platform/crash/crash_report.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace plat {

namespace {

// Names of the fault codes the report uses.
struct code_name_t {
    uint32_t code;
    const char* name;
};
const code_name_t code_names[] = {
    {0x80000001u, "GUARD_PAGE"},
    {0x80000002u, "DATATYPE_MISALIGNMENT"},
    {0x80000003u, "BREAKPOINT"},
    {0x80000004u, "SINGLE_STEP"},
    {0xC0000005u, "ACCESS_VIOLATION"},
    {0xC0000006u, "IN_PAGE_ERROR"},
    {0xC0000008u, "INVALID_HANDLE"},
    {0xC000001Du, "ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "INVALID_DISPOSITION"},
    {0xC000008Cu, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "FLT_INEXACT_RESULT"},
    {0xC0000090u, "FLT_INVALID_OPERATION"},
    {0xC0000091u, "FLT_OVERFLOW"},
    {0xC0000092u, "FLT_STACK_CHECK"},
    {0xC0000093u, "FLT_UNDERFLOW"},
    {0xC0000094u, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "INT_OVERFLOW"},
    {0xC0000096u, "PRIV_INSTRUCTION"},
    {0xC00000FDu, "STACK_OVERFLOW"},
};

// The fatal exit that abort() stands for; it has no name of its own in the table.
constexpr uint32_t CODE_FATAL_EXIT = 0x40000015u;
// Faults this close to the stack pointer are the stack running into its guard.
constexpr uintptr_t STACK_OVERFLOW_REACH = 64 * 1024;
constexpr int MAX_FRAMES = 64;

const char* name_of(uint32_t code)
{
    for (const auto& c : code_names)
        if (c.code == code)
            return c.name;
    return "";
}

// The local time offset, read once outside the handler: localtime is not safe in one.
long local_offset_seconds = 0;

// Buffered writer: texts are appended in pieces of at most 1,024 bytes.
class writer_t {
public:
    explicit writer_t(int fd) : fd_(fd) {}
    ~writer_t() { flush(); }

    void put(const char* s)
    {
        while (*s)
            put_char(*s++);
    }
    void put_char(char c)
    {
        if (len_ == sizeof(buf_))
            flush();
        buf_[len_++] = c;
    }
    void put_hex(uint64_t v, unsigned digits)
    {
        char tmp[16];
        for (unsigned i = 0; i < digits; ++i, v >>= 4)
            tmp[digits - 1 - i] = "0123456789ABCDEF"[v & 15];
        for (unsigned i = 0; i < digits; ++i)
            put_char(tmp[i]);
    }
    void put_dec(uint64_t v, unsigned width, char pad)
    {
        char tmp[24];
        unsigned n = 0;
        do {
            tmp[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        for (; n < width; ++n)
            tmp[n] = pad;
        while (n)
            put_char(tmp[--n]);
    }
    void flush()
    {
        const char* p = buf_;
        while (len_ > 0) {
            ssize_t w = write(fd_, p, len_);
            if (w <= 0)
                break;
            p += w;
            len_ -= static_cast<unsigned>(w);
        }
        len_ = 0;
    }

private:
    int fd_;
    char buf_[1024];
    unsigned len_ = 0;
};

// Reads memory that may not be mapped: the kernel copies it into a pipe and reports
// EFAULT instead of faulting.
class safe_reader_t {
public:
    safe_reader_t()
    {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~safe_reader_t()
    {
        if (fds_[0] >= 0) {
            close(fds_[0]);
            close(fds_[1]);
        }
    }
    bool read(const void* addr, void* out, size_t n)
    {
        if (fds_[0] < 0 || n > 4096)
            return false;
        if (write(fds_[1], addr, n) != static_cast<ssize_t>(n))
            return false;
        return ::read(fds_[0], out, n) == static_cast<ssize_t>(n);
    }

private:
    int fds_[2];
};

void put_ctime(writer_t& w)
{
    static const char days[] = "SunMonTueWedThuFriSat";
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const long long t = static_cast<long long>(time(nullptr)) + local_offset_seconds;
    long long day = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const long long secs = t - day * 86400;
    const int weekday = static_cast<int>(((day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // civil date from the day count
    day += 719468;
    const long long era = (day >= 0 ? day : day - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(day - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned mday = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = static_cast<long long>(yoe) + era * 400 + (month <= 2);

    for (int i = 0; i < 3; ++i)
        w.put_char(days[weekday * 3 + i]);
    w.put_char(' ');
    for (unsigned i = 0; i < 3; ++i)
        w.put_char(months[(month - 1) * 3 + i]);
    w.put_char(' ');
    w.put_dec(mday, 2, ' ');
    w.put_char(' ');
    w.put_dec(static_cast<uint64_t>(secs / 3600), 2, '0');
    w.put_char(':');
    w.put_dec(static_cast<uint64_t>(secs / 60 % 60), 2, '0');
    w.put_char(':');
    w.put_dec(static_cast<uint64_t>(secs % 60), 2, '0');
    w.put_char(' ');
    w.put_dec(static_cast<uint64_t>(year), 1, '0');
    w.put_char('\n');
}

// Module, segment number (1-based, among the loadable segments) and offset of an
// address; section 0xDEAD with an offset 0xBEEF000n tells which step failed.
struct logical_address_t {
    uint32_t section;
    uint32_t offset;
    const char* module;
};

logical_address_t logical_address(safe_reader_t& mem, uintptr_t addr)
{
    logical_address_t r{0xDEAD, 0, ""};
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(addr), &info) == 0) {
        r.offset = 0xBEEF0001u;
        return r;
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    ElfW(Ehdr) eh;
    if (!mem.read(info.dli_fbase, &eh, sizeof(eh)) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) {
        r.offset = 0xBEEF0002u;
        return r;
    }
    if (!info.dli_fname || !info.dli_fname[0]) {
        r.offset = 0xBEEF0003u;
        return r;
    }
    r.module = info.dli_fname;
    if (addr < base) {
        r.offset = 0xBEEF0004u;
        return r;
    }
    // The segment that maps the file's start tells the load bias (0 for fixed programs).
    uintptr_t bias = base;
    ElfW(Phdr) ph;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        if (!mem.read(reinterpret_cast<const char*>(base) + eh.e_phoff + i * eh.e_phentsize, &ph, sizeof(ph)))
            break;
        if (ph.p_type == PT_LOAD && ph.p_offset == 0) {
            bias = base - ph.p_vaddr;
            break;
        }
    }
    const uintptr_t rel = addr - bias;
    uint32_t load_index = 0;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        if (!mem.read(reinterpret_cast<const char*>(base) + eh.e_phoff + i * eh.e_phentsize, &ph, sizeof(ph)))
            break;
        if (ph.p_type != PT_LOAD)
            continue;
        ++load_index;
        const uintptr_t size = ph.p_memsz > ph.p_filesz ? ph.p_memsz : ph.p_filesz;
        if (rel >= ph.p_vaddr && rel < ph.p_vaddr + size) {
            r.section = load_index;
            r.offset = static_cast<uint32_t>(rel - ph.p_vaddr);
            return r;
        }
    }
    r.offset = 0xBEEF0005u;
    return r;
}

void put_logical(writer_t& w, const logical_address_t& la)
{
    w.put_hex(la.section, 4);
    w.put_char(':');
    w.put_hex(la.offset, 8);
    w.put_char(' ');
    w.put(la.module);
    w.put_char('\n');
}

#if defined(__x86_64__)
void put_register(writer_t& w, const char* name, uint64_t v)
{
    w.put(name);
    w.put_char(':');
    w.put_hex(v, 16);
    w.put_char('\n');
}

void put_registers(writer_t& w, const mcontext_t& mc)
{
    static const struct {
        const char* name;
        int reg;
    } regs[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
        {"RDI", REG_RDI}, {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
    };
    w.put("\nRegisters:\n");
    for (const auto& r : regs)
        put_register(w, r.name, static_cast<uint64_t>(mc.gregs[r.reg]));
    // cs, gs, fs and ss share one word, 16 bits each from the bottom.
    const uint64_t segs = static_cast<uint64_t>(mc.gregs[REG_CSGSFS]);
    w.put("CS:RIP: ");
    w.put_hex(segs & 0xFFFF, 4);
    w.put_char(':');
    w.put_hex(static_cast<uint64_t>(mc.gregs[REG_RIP]), 16);
    w.put("\nSS:RSP: ");
    w.put_hex((segs >> 48) & 0xFFFF, 4);
    w.put_char(':');
    w.put_hex(static_cast<uint64_t>(mc.gregs[REG_RSP]), 16);
    w.put(" RBP:");
    w.put_hex(static_cast<uint64_t>(mc.gregs[REG_RBP]), 16);
    w.put("\nFS:");
    w.put_hex((segs >> 32) & 0xFFFF, 4);
    w.put("  GS:");
    w.put_hex((segs >> 16) & 0xFFFF, 4);
    w.put("\nFlags: ");
    w.put_hex(static_cast<uint64_t>(mc.gregs[REG_EFL]), 8);
    w.put_char('\n');
}
#endif

// 8 lines of 16 bytes from 64 bytes before the instruction pointer; unreadable bytes
// show as "--".
void put_code_bytes(writer_t& w, safe_reader_t& mem, uintptr_t ip)
{
    const uintptr_t start = ip - 64;
    for (unsigned line = 0; line < 8; ++line) {
        w.put(line == 0 ? "RIP preamble:" : line == 4 ? "RIP bytecode:" : "             ");
        for (unsigned i = 0; i < 16; ++i) {
            unsigned char b;
            if (mem.read(reinterpret_cast<const void*>(start + line * 16 + i), &b, 1)) {
                w.put_char(' ');
                w.put_hex(b, 2);
            } else {
                w.put(" --");
            }
        }
        w.put_char('\n');
    }
}

// A return address may lie just past its function (after a call that never returns), so
// callers' frames are looked up one byte back.
void put_frame_line(writer_t& w, safe_reader_t& mem, uintptr_t pc, bool return_address)
{
    w.put_hex(pc, 16);
    w.put("  ");
    Dl_info info;
    const uintptr_t lookup = return_address ? pc - 1 : pc;
    if (dladdr(reinterpret_cast<void*>(lookup), &info) != 0 && info.dli_sname && info.dli_saddr) {
        w.put(info.dli_sname);
        w.put("+0x");
        w.put_hex(pc - reinterpret_cast<uintptr_t>(info.dli_saddr), 4);
        w.put_char('\n');
        return;
    }
    put_logical(w, logical_address(mem, pc));
}

// The unwinder's view of the stack, starting at the faulting frame when it is found.
bool put_unwound_stack(writer_t& w, safe_reader_t& mem, uintptr_t ip)
{
    void* frames[MAX_FRAMES];
    const int n = backtrace(frames, MAX_FRAMES);
    if (n <= 0)
        return false;
    int first = 0;
    for (int i = 0; i < n; ++i) {
        const uintptr_t f = reinterpret_cast<uintptr_t>(frames[i]);
        if (f == ip || f == ip + 1) {
            first = i;
            break;
        }
    }
    w.put("\nCall stack:\n");
    w.put("Address           Function\n");
    for (int i = first; i < n; ++i)
        put_frame_line(w, mem, reinterpret_cast<uintptr_t>(frames[i]), i != first);
    return true;
}

// The frame-pointer chain: the saved frame pointer at the frame address, the return
// address above it. Stops at a frame that is misaligned, not above the current one or
// unreadable.
void put_frame_chain(writer_t& w, safe_reader_t& mem, uintptr_t ip, uintptr_t fp)
{
    w.put("\nCall stack:\n");
    w.put("Address           Frame             Logical addr  Module\n");
    for (int depth = 0; depth < MAX_FRAMES; ++depth) {
        w.put_hex(ip, 16);
        w.put("  ");
        w.put_hex(fp, 16);
        w.put("  ");
        put_logical(w, logical_address(mem, ip));
        uintptr_t link[2];
        if (!mem.read(reinterpret_cast<const void*>(fp), link, sizeof(link)))
            break;
        if (link[0] % sizeof(uintptr_t) != 0 || link[0] <= fp)
            break;
        fp = link[0];
        ip = link[1];
    }
}

}  // namespace

crash_code_t crash_code_of(int sig, const siginfo_t* info, const void* context)
{
    uint32_t code = CODE_FATAL_EXIT;
    const int si = info ? info->si_code : 0;
    switch (sig) {
    case SIGSEGV: {
        code = 0xC0000005u;
#if defined(__x86_64__)
        if (info && context) {
            const auto* uc = static_cast<const ucontext_t*>(context);
            const uintptr_t sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
            const uintptr_t a = reinterpret_cast<uintptr_t>(info->si_addr);
            if (a != 0 && a + STACK_OVERFLOW_REACH >= sp && a <= sp + STACK_OVERFLOW_REACH)
                code = 0xC00000FDu;
        }
#endif
        break;
    }
    case SIGBUS: code = si == BUS_ADRALN ? 0x80000002u : 0xC0000006u; break;
    case SIGILL: code = (si == ILL_PRVOPC || si == ILL_PRVREG) ? 0xC0000096u : 0xC000001Du; break;
    case SIGFPE:
        switch (si) {
        case FPE_INTDIV: code = 0xC0000094u; break;
        case FPE_INTOVF: code = 0xC0000095u; break;
        case FPE_FLTDIV: code = 0xC000008Eu; break;
        case FPE_FLTOVF: code = 0xC0000091u; break;
        case FPE_FLTUND: code = 0xC0000093u; break;
        case FPE_FLTRES: code = 0xC000008Fu; break;
        case FPE_FLTSUB: code = 0xC000008Cu; break;
        default: code = 0xC0000090u; break;
        }
        break;
    case SIGTRAP: code = 0x80000003u; break;
    default: break;
    }
    const char* name = name_of(code);
    if (!*name) {
        // Outside the table: the system's own text for the signal.
        const char* text = sigdescr_np(sig);
        name = text ? text : "";
    }
    return {code, name};
}

void crash_report_prepare()
{
    // The first backtrace loads the unwinder; do it here, not in a handler.
    void* frames[2];
    backtrace(frames, 2);
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        local_offset_seconds = local.tm_gmtoff;
}

void crash_report_write(const char* path, int sig, const siginfo_t* info, const void* context)
{
    // A link planted at the name would take the report to the end of whatever file it
    // points to, or make the file a dangling one names: it is refused, not followed, and the
    // error output (all a signal handler can still write to) says why.
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == ELOOP) {
            writer_t w(STDERR_FILENO);
            w.put("[crash] '");
            w.put(path);
            w.put("' is a link: the crash report is not written.\n");
        }
        return;
    }
    {
        writer_t w(fd);
        safe_reader_t mem;
        w.put("\n-----------------------------------------\n");
        w.put("Crash log created on: ");
        put_ctime(w);

        uintptr_t ip = 0, fp = 0;
#if defined(__x86_64__)
        const auto* uc = static_cast<const ucontext_t*>(context);
        if (uc) {
            ip = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
            fp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
        }
#endif
        if (info) {
            const crash_code_t c = crash_code_of(sig, info, context);
            w.put("Exception code: ");
            w.put_hex(c.code, 8);
            w.put_char(' ');
            w.put(c.name);
            w.put_char('\n');
            w.put("Fault address:  ");
            w.put_hex(ip, 16);
            w.put_char(' ');
            put_logical(w, logical_address(mem, ip));
        }
#if defined(__x86_64__)
        if (uc) {
            put_registers(w, uc->uc_mcontext);
            put_code_bytes(w, mem, ip);
            if (!put_unwound_stack(w, mem, ip))
                put_frame_chain(w, mem, ip, fp);
            w.put_char('\n');
        }
#else
        (void)fp;
        (void)put_frame_chain;
        if (context && put_unwound_stack(w, mem, ip))
            w.put_char('\n');
#endif
    }
    fsync(fd);
    close(fd);
}

}  // namespace plat
