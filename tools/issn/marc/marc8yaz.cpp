// The tool's module issn_marc8: MARC-8 to UTF-8 by YAZ.
#include "marc/marc8.h"

#include <yaz/yaz-iconv.h>

#include <vector>

namespace {

class YazMarc8Converter final : public Marc8Converter
{
public:
    std::string toUtf8(const std::string &value) const override
    {
        yaz_iconv_t fromMarc8 = yaz_iconv_open("utf-8", "marc8");
        if (!fromMarc8)
            return value;
        std::string out;
        char chunk[1024];
        std::vector<char> copy(value.begin(), value.end());
        copy.resize(value.size() + 16, '\0');
        char *in = copy.data();
        char *const end = copy.data() + value.size();
        size_t inLeft = value.size();
        while (inLeft > 0) {
            char *o = chunk;
            size_t outLeft = sizeof chunk;
            const size_t done = yaz_iconv(fromMarc8, &in, &inLeft, &o, &outLeft);
            out.append(chunk, sizeof chunk - outLeft);
            if (in < copy.data() || in > end || inLeft != size_t(end - in))
                break; // past the value: what it took beyond is not converted
            if (done != size_t(-1))
                continue;
            if (yaz_iconv_error(fromMarc8) == YAZ_ICONV_E2BIG && outLeft != sizeof chunk)
                continue;
            // A byte MARC-8 does not know, or a sequence cut short: YAZ is
            // not asked again past it (asked again, it ran off the end of
            // its input), and the rest stands as U+FFFD.
            out += "\xef\xbf\xbd";
            break;
        }
        char *o = chunk;
        size_t outLeft = sizeof chunk;
        yaz_iconv(fromMarc8, 0, 0, &o, &outLeft);
        out.append(chunk, sizeof chunk - outLeft);
        yaz_iconv_close(fromMarc8);
        return out;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const Marc8Converter *issnMarc8Converter()
{
    static const YazMarc8Converter converter;
    return &converter;
}
