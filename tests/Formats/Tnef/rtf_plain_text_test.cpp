// The RTF reader: text, breaks, code pages, Unicode characters and skipped destinations, and the
// RTF bodies of real TNEF files.
#include "Formats/Tnef/LibytnefHelper.h"
#include "Formats/Tnef/LibytnefRtfBody.h"
#include "Formats/Tnef/RtfPlainText.h"
#include "Formats/Tnef/StandardOutputCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

// Checks the way from RTF to plain text at three depths: RTF strings given straight to the
// converter, a compressed value that is first unpacked, and whole files whose body comes out of
// the TNEF reader. The string cases sit in a table of this type, where `what` names the case in a
// failure message. Input that cannot be read must give no value at all, which the tests keep apart
// from a wrong text.
struct RtfCase {
  const char* what;
  const char* rtf;
  const char* text;
};

TEST(RtfPlainTextReader, Texts) {
  const RtfCase cases[] = {
      {"plain", "{\\rtf1\\ansi\\pard hello world}", "hello world"},
      {"breaks and tabs", "{\\rtf1 a\\par b\\line c\\tab d}", "a\nb\nc\td"},
      {"source line breaks ignored", "{\\rtf1 a\r\nb}", "ab"},
      {"code page bytes", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "caf\u00e9 \u20ac"},
      {"another code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "\u0410\u0431"},
      {"unicode with fallback", "{\\rtf1\\uc1 \\u1046?x}", "\u0416x"},
      {"unicode negative and two fallbacks", "{\\rtf1\\uc2 \\u-3913??y}", "\uF0B7y"},
      {"surrogate pair", "{\\rtf1\\uc1 \\u-10179?\\u-8704?}", "\U0001F600"},
      {"escaped symbols", "{\\rtf1 \\{a\\}\\\\b\\~c}", "{a}\\b\u00a0c"},
      {"font colour style info tables", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}{\\stylesheet{Normal;}}"
                                         "{\\info{\\title T}}body}", "body"},
      {"ignorable destination and html tags", "{\\rtf1\\fromhtml1{\\*\\htmltag64 <p>}hi{\\*\\htmltag72 </p>}}", "hi"},
      {"picture", "{\\rtf1 a{\\pict\\pngblip 89504e47}b}", "ab"},
      {"binary data", "{\\rtf1 a{\\*\\objdata\\bin3 }}}}b}", "ab"},
      {"field result only", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}", "link"},
      {"text after the document", "{\\rtf1 a}b", "a"},
  };
  for (const RtfCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RtfPlainText::text(c.rtf), std::string(c.text));
  }
  // Text that does not open as RTF gives no value; it is not handed back as it stands.
  EXPECT_FALSE(RtfPlainText::text("hello"));
  EXPECT_FALSE(RtfPlainText::text(""));
}

TEST(RtfPlainTextReader, CompressedExampleOfTheFormat) {
  // The simple compressed RTF of the compressed-RTF format's own examples.
  const unsigned char example[] = {0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5,
                                   0xc7, 0xa7, 0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42,
                                   0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0,
                                   0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0};
  std::string bytes(reinterpret_cast<const char*>(example), sizeof example);
  // The value only points into `bytes` and owns nothing, so `bytes` must outlive it, and a later
  // change to the string shows through it.
  variableLength value{reinterpret_cast<BYTE*>(bytes.data()), static_cast<int>(bytes.size())};
  EXPECT_EQ(LibytnefRtfBody::decompressed(value), "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
  EXPECT_EQ(LibytnefRtfBody::plainText(value), "hello world");

  // Cut inside its last reference, with the sizes of the header made to fit: no text, nothing
  // written to standard output.
  nova::test::StandardOutputCapture output;
  std::string cut = bytes.substr(0, bytes.size() - 6);
  // The size field counts what follows it, hence the 4 less: 49 bytes give 45, the 43 left here
  // give 39. Both fit in one byte, so the field's other three stay zero.
  cut[0] = static_cast<char>(cut.size() - 4);
  variableLength cut_value{reinterpret_cast<BYTE*>(cut.data()), static_cast<int>(cut.size())};
  EXPECT_FALSE(LibytnefRtfBody::decompressed(cut_value));
  // A compressed size that is not the value's.
  bytes[0] = 0x2e;
  // Seen through the same pointer, the header now claims 46 bytes where 45 follow.
  EXPECT_FALSE(LibytnefRtfBody::decompressed(value));
  EXPECT_EQ(output.stop(), "");
}

TEST(RtfPlainTextReader, BodiesOfRealFiles) {
  const auto folder = nova::test::fixtures_dir() / "tnef-corpus/mimekit/UnitTests/TestData/tnef";
  const auto long_name = LibytnefHelper::initWithFile(folder / "long-filename.tnef");
  ASSERT_TRUE(long_name->body());
  EXPECT_EQ(long_name->body()->rfind("I've attached a temp. license for QARun 4.7.", 0), 0u) << *long_name->body();
  // A font name in the body would mean that the font table had leaked into the text.
  EXPECT_EQ(long_name->body()->find("Times New Roman"), std::string::npos);
  const auto html = LibytnefHelper::initWithFile(folder / "body.tnef");
  EXPECT_TRUE(html->bodyIsHTML());
  ASSERT_TRUE(html->bodyHTML());
  EXPECT_EQ(html->bodyHTML()->rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);
  EXPECT_FALSE(html->body());
}

}  // namespace
