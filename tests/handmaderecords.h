// Records and numbers the tests write by hand, for what a well-behaved
// writer (YAZ) would refuse to write or a fixture would hide.
#ifndef ISSN_HANDMADERECORDS_H
#define ISSN_HANDMADERECORDS_H

#include <QtCore/QByteArray>
#include <QtCore/QList>

struct IsoField
{
    QByteArray tag;
    QByteArray data; // a data field: indicators, then '\x1f' code value ...
};

// An ISO 2709 record of the fields, each ended with its terminator: the
// leader (record type, character coding, indicator count and subfield code
// length as given), the directory and the fields.
inline QByteArray isoRecord(const QList<IsoField> &fields, char type = 'a', char coding = 'a',
    const QByteArray &counts = "22")
{
    QByteArray directory;
    QByteArray data;
    for (int i = 0; i < fields.size(); ++i) {
        const QByteArray bytes = fields.at(i).data + '\x1e';
        directory += fields.at(i).tag + QByteArray::number(bytes.size()).rightJustified(4, '0')
            + QByteArray::number(data.size()).rightJustified(5, '0');
        data += bytes;
    }
    directory += '\x1e';
    const int base = 24 + directory.size();
    const int length = base + data.size() + 1;
    const QByteArray leader = QByteArray::number(length).rightJustified(5, '0') + 'n' + type + "s "
        + coding + counts + QByteArray::number(base).rightJustified(5, '0') + "   4500";
    return leader + directory + data + '\x1d';
}

// The valid ISSN of a body of seven digits, printed.
inline QByteArray printedIssnOf(int body)
{
    const QByteArray digits = QByteArray::number(body).rightJustified(7, '0');
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += (8 - i) * (digits.at(i) - '0');
    const int check = (11 - sum % 11) % 11;
    return digits.left(4) + '-' + digits.mid(4) + (check == 10 ? 'X' : char('0' + check));
}

// The header of a KBART title list with the practice's 25 columns, in their
// order.
const char kbartHeader25[]
    = "publication_title\tprint_identifier\tonline_identifier\t"
      "date_first_issue_online\tnum_first_vol_online\tnum_first_issue_online\t"
      "date_last_issue_online\tnum_last_vol_online\tnum_last_issue_online\t"
      "title_url\tfirst_author\ttitle_id\tembargo_info\tcoverage_depth\tnotes\t"
      "publisher_name\tpublication_type\tdate_monograph_published_print\t"
      "date_monograph_published_online\tmonograph_volume\tmonograph_edition\t"
      "first_editor\tparent_publication_title_id\t"
      "preceding_publication_title_id\taccess_type\n";

#endif // ISSN_HANDMADERECORDS_H
