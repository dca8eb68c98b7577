// MARC 21 records from ISO 2709 (.mrc) or MARCXML input, read with YAZ, and
// the subfields of each that carry ISSNs: 022 $a (ISSN), $y (incorrect), $z
// (cancelled), $l (ISSN-L), $m (cancelled ISSN-L); 490 $x (series); $x of
// the linking entries 760 to 787.
#ifndef ISSN_TOOL_MARCRECORDS_H
#define ISSN_TOOL_MARCRECORDS_H

#include <string>
#include <vector>

struct IssnSubfield
{
    std::string tag; // "022", "490", "776", ...
    char code; // 'a', 'y', 'z', 'l', 'm', 'x'
    std::string value; // UTF-8, as written
};

struct MarcRecord
{
    unsigned long long number = 0; // in the input, from 1
    unsigned long long offset = 0; // its first byte's, from 0 (ISO 2709)
    std::string controlNumber; // 001, or empty
    std::vector<IssnSubfield> subfields;
};

class MarcReader
{
public:
    enum Format { Detect, ISO2709, MARCXML };
    enum Result { Read, Unreadable, End, InputError };

    // Reads fd, which it does not close.
    MarcReader(int fd, Format format);
    ~MarcReader();
    MarcReader(const MarcReader &) = delete;
    MarcReader &operator=(const MarcReader &) = delete;

    // The next record. Unreadable: record->number and ->offset say which,
    // problem why; the next call goes on with the record after it.
    Result next(MarcRecord *record, std::string *problem);

private:
    struct Private;
    Private *d;
};

#endif // ISSN_TOOL_MARCRECORDS_H
