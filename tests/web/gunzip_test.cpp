#include "gunzip.h"

#include <gtest/gtest.h>

#include <string>

#include "gzipped.h"

namespace tessarin::web::internal {
namespace {

const std::string kText = "<urlset><url><loc>https://a.example/</loc></url></urlset>\n";

TEST(GunzipTest, InflatesOneMemberOrSeveralInARow) {
  const Inflated one = Gunzip(Gzipped(kText), 1000);
  EXPECT_EQ(one.bytes, kText);
  EXPECT_FALSE(one.cut);
  EXPECT_EQ(one.error, "");
  const Inflated two = Gunzip(Gzipped("first ") + Gzipped("") + Gzipped("second"), 1000);
  EXPECT_EQ(two.bytes, "first second");
  EXPECT_EQ(two.error, "");
}

TEST(GunzipTest, KeepsWhatCameBeforeTheDataWentWrong) {
  const std::string whole = Gzipped(std::string(100'000, 'a') + "end");
  const struct {
    const char* name;
    std::string gzip;
    std::string error;
  } kCases[] = {
      {"truncated", whole.substr(0, whole.size() / 2), "the compressed data end too early"},
      {"no trailer", whole.substr(0, whole.size() - 4), "the compressed data end too early"},
      {"header only", whole.substr(0, 10), "the compressed data end too early"},
      {"not gzip", "\x1F\x8B but no more", "the compressed data are corrupt"},
      {"garbage after a member", whole + "garbage", "the compressed data are corrupt"},
      {"corrupt body", whole.substr(0, 10) + std::string(40, '\xFF') + whole.substr(50),
       "the compressed data are corrupt"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Inflated inflated = Gunzip(c.gzip, 1 << 20);
    EXPECT_EQ(inflated.error, c.error);
    EXPECT_FALSE(inflated.cut);
    EXPECT_LE(inflated.bytes.size(), 100'003u);
    EXPECT_EQ(inflated.bytes.find_first_not_of('a'),
              inflated.bytes.size() == 100'003u ? 100'000u : std::string::npos);
  }
}

TEST(GunzipTest, ABombStopsAtTheBound) {
  // 200 MiB of zeros in about 200 KiB: no more than the bound is ever made.
  std::string bomb;
  const std::string zeros(std::size_t{1} << 20, '\0');
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(1 << 16, '\0');
  for (int mb = 0; mb <= 200; ++mb) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = mb < 200 ? static_cast<uInt>(zeros.size()) : 0;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, mb < 200 ? Z_NO_FLUSH : Z_FINISH);
      bomb.append(out.data(), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  ASSERT_LT(bomb.size(), 1u << 20);

  const Inflated inflated = Gunzip(bomb, std::size_t{10} << 20);
  EXPECT_TRUE(inflated.cut);
  EXPECT_EQ(inflated.error, "");
  EXPECT_EQ(inflated.bytes.size(), std::size_t{10} << 20);
  EXPECT_LE(inflated.bytes.capacity(), std::size_t{20} << 20);
  // Exactly at the bound is no cut; one byte more is.
  EXPECT_FALSE(Gunzip(Gzipped("12345"), 5).cut);
  const Inflated over = Gunzip(Gzipped("123456"), 5);
  EXPECT_TRUE(over.cut);
  EXPECT_EQ(over.bytes, "12345");
}

TEST(GunzipTest, InflatesPieceByPieceAndHttpDeflateInBothWrappings) {
  const std::string text(300'000, 'x');
  const struct {
    Inflater::Format format;
    std::string packed;
  } kCases[] = {
      {Inflater::Format::kGzip, Gzipped(text) + Gzipped("y")},
      {Inflater::Format::kDeflate, Gzipped(text + "y", 15)},
      {Inflater::Format::kDeflate, Gzipped(text + "y", -15)},
  };
  for (const auto& c : kCases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
      SCOPED_TRACE(piece);
      Inflater inflater(c.format, 1 << 20);
      std::string output;
      for (std::size_t at = 0; at < c.packed.size(); at += piece) {
        ASSERT_TRUE(inflater.Add(std::string_view(c.packed).substr(at, piece), output) ||
                    at + piece >= c.packed.size());
      }
      inflater.Finish();
      EXPECT_EQ(inflater.error(), "");
      EXPECT_EQ(output, text + "y");
    }
  }
}

}  // namespace
}  // namespace tessarin::web::internal
