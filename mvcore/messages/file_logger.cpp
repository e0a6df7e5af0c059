// log file writer: time-stamped lines, a byte count and a size limit
#include <ctime>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/string.h"
#include "mvcore/strings/v_chars.h"

namespace morva {

namespace {

constexpr unsigned LINE_BUFFER = 10240;
// Prefix, text, line end and terminator together stay within this many bytes.
constexpr unsigned LINE_LIMIT = 10236;
// The written count grows by these fixed amounts, whatever the real lengths.
constexpr uint32_t HEADER_COUNT = 70;
constexpr uint32_t PREFIX_COUNT = 10;

const char TRUNCATED[] = "****** The log file exceeded its limit size, truncated.";

void local_time(char* out, size_t size, const char* format)
{
    time_t now = time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    if (strftime(out, size, format, &parts) == 0)
        out[0] = 0;
}

}  // namespace

file_logger_t::file_logger_t(const string& path, unsigned limit) : m_limit(limit)
{
    // An empty path or a file that cannot be created leaves a registered, silent logger.
    if (!path.is_empty())
        start(fs_create(path, FS_REALM_SYSTEM).release());
}

file_logger_t::file_logger_t(file_t* file, unsigned limit) : m_limit(limit)
{
    start(file);
}

file_logger_t::~file_logger_t()
{
    delete m_file;
    m_file = nullptr;
}

void file_logger_t::start(file_t* file)
{
    m_file = file;
    if (!m_file)
        return;
    char when[256];
    local_time(when, sizeof(when), "%A %B %d %Y @ %H:%M:%S");
    char header[512];
    v_snprintf0(header, sizeof(header), "******** : log created on : %s\r\n", when);
    m_file->write(header, static_cast<uint32_t>(strlen(header)));
    m_written += HEADER_COUNT;
}

void file_logger_t::process_message(const string& text, message_t::type_t type)
{
    if (!m_file || type == message_t::VERBOSE)
        return;
    if (m_limit != 0 && m_written > m_limit)
        return;

    char line[LINE_BUFFER];
    local_time(line, sizeof(line), "%X : ");
    m_written += PREFIX_COUNT;

    // A text too long for the line is cut so that its line end still fits.
    unsigned prefix = static_cast<unsigned>(strlen(line));
    unsigned room = LINE_LIMIT - 3 - prefix;
    unsigned length = text.length();
    unsigned kept = length < room ? length : room;
    memcpy(line + prefix, text.c_str(), kept);
    memcpy(line + prefix + kept, "\r\n", 3);

    m_file->write(line, prefix + kept + 2);
    m_file->flush();
    m_written += length;

    if (m_limit != 0 && m_written > m_limit) {
        m_file->write(TRUNCATED, sizeof(TRUNCATED) - 1);
        m_file->flush();
    }
}

}  // namespace morva
