// The tool's module issn_zip: zip files read by libzip.
#include "io/ziparchive.h"

#include <zip.h>

namespace {

// Owns the handle it is given and closes it when deleted. Members are told by their index, so a
// position in names() is the number read() takes.
class LibzipArchive final : public ZipArchive
{
public:
    explicit LibzipArchive(zip_t *archive)
        : m_archive(archive)
    {
    }
    ~LibzipArchive() override { zip_close(m_archive); }

    std::vector<std::string> names() const override
    {
        std::vector<std::string> names;
        const zip_int64_t entries = zip_get_num_entries(m_archive, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char *name = zip_get_name(m_archive, zip_uint64_t(i), 0);
            // A nameless member still takes a place, or the names after it would shift against
            // their indexes.
            names.push_back(name ? name : "");
        }
        return names;
    }

    bool read(std::size_t member, Feed feed, void *context, std::string *error) override
    {
        const char *name = zip_get_name(m_archive, zip_uint64_t(member), 0);
        const std::string shown = name ? name : "";
        zip_file_t *in = zip_fopen_index(m_archive, zip_uint64_t(member), 0);
        if (!in) {
            *error = "cannot open " + shown + " in the zip file: " + zip_strerror(m_archive);
            return false;
        }
        // One piece of 1 MiB (1 << 20 bytes), used again for each read, so a large member is not
        // held in memory whole.
        std::vector<char> chunk(std::size_t(1) << 20);
        bool ok = true;
        for (;;) {
            const zip_int64_t got = zip_fread(in, chunk.data(), chunk.size());
            if (got < 0) {
                *error = "cannot read " + shown + " in the zip file: " + zip_file_strerror(in);
                ok = false;
            }
            // Zero is the member's end. On a negative count the test stops before feed, whose size
            // is unsigned. Feed returning false ends the loop with ok still true: stopping early
            // is no error.
            if (got <= 0 || !feed(context, chunk.data(), std::size_t(got)))
                break;
        }
        zip_fclose(in);
        return ok;
    }

private:
    zip_t *m_archive;
};

} // namespace

// C linkage keeps the name unmangled, so that openZipArchive() can look it up as
// "issnOpenZipArchive".
extern "C" __attribute__((visibility("default"))) ZipArchive *issnOpenZipArchive(
    const char *file, std::string *error)
{
    int code = 0;
    zip_t *archive = zip_open(file, ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        *error = std::string("not a zip file that can be read: ") + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return 0;
    }
    return new LibzipArchive(archive);
}
