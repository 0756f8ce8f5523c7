// The input data file without the console: each program's layout read and written back
// byte for byte, and every failure returned as a value naming the file, the record and
// the columns.

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "kinetics/datafile/data_file.hpp"
#include "kinetics/records/units.hpp"
#include "kinetics/laws/layouts.hpp"
#include "variants.hpp"
#include "support/program_run.hpp"

namespace kin {
namespace {

// The cast to unsigned char comes first because std::tolower is undefined for a negative char,
// which a plain char may hold. It turns a program name into its examples folder and spells names
// in another case for the lookup test.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(DataFileApi, EveryExampleReadsAndWritesBackByteForByte) {
  // Fixing the count first keeps the loop from passing on a short or empty list of layouts.
  ASSERT_EQ(all_layouts().size(), 6u);
  for (const DataFileLayout* l : all_layouts()) {
    const std::string path = std::string(KIN_SOURCE_DIR) + "/examples/" + lower(l->program) + "/" + l->file_name;
    const DataFileRead r = load_data_file(*l, path);
    ASSERT_TRUE(r.ok()) << r.error->message();
    EXPECT_GT(r.data.NOBS, 0) << l->program;
    EXPECT_EQ(r.data.NP, l->NP) << l->program;
    // Binary mode keeps each CR LF pair as two bytes, so the comparison also covers the line
    // endings.
    std::ifstream in(path, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    test::ScratchDir dir;
    // The result converts to true when it holds an error, so false here means the file was
    // written.
    ASSERT_FALSE(save_data_file(*l, r.data, dir.file(l->file_name))) << l->program;
    EXPECT_EQ(dir.read(l->file_name), original) << l->program;
  }
}

TEST(DataFileApi, LayoutsAgreeWithTheProgramsAndAreFoundByName) {
  for (const Variant* v : ALL_VARIANTS) {
    EXPECT_EQ(v->file.NP, v->file.model.NP) << v->file.program;
    // Addresses are compared, so the lookup has to return the variant's own layout object, not an
    // equal copy.
    EXPECT_EQ(find_layout(v->file.program), &v->file);
    // The file name is a key as well, here in lower case; with "FADRIN.DAT" below in capitals, the
    // lookup has to ignore case.
    EXPECT_EQ(find_layout(lower(v->file.file_name)), &v->file);
  }
  EXPECT_EQ(find_layout("Solkar")->second_value, nullptr);
  EXPECT_STREQ(find_layout("varso")->second_value, "X0");
  EXPECT_STREQ(find_layout("FADRIN.DAT")->parameters[0], "KC");
  // An unknown name gives a null pointer, not an error.
  EXPECT_EQ(find_layout("KINETICS"), nullptr);
}

TEST(DataFileApi, FailuresComeBackAsValues) {
  using K = DataFileError::Kind;
  using R = DataFileError::Refusal;
  // Records and columns count from 1 and the last column is included. Both columns are 0 where the
  // failure concerns the record as a whole.
  struct Case {
    const char* text;
    K kind;
    int record, first, last;
    R refusal;
    const char* message;
  };
  // In the second row the first count fills columns 2-6, so "   2x" lies in 7-11. The refused
  // counts sit just past their limits: 101, 11, -1 and 1. SOLKAR has one settings record, S0 and
  // two parameters, so the first observation is record 5, where the seventh text ends.
  const Case cases[] = {
      {"", K::EndOfFile, 1, 0, 0, R::None, "F.DAT ends before record 1 (THE SETTINGS RECORD expected)"},
      {"     1   2x   2NN\r\n", K::UnreadableField, 1, 7, 11, R::None,
       "F.DAT, record 1, columns 7-11: not readable (THE NUMBER OF PARAMETERS expected)"},
      {"   101    2    2NN\r\n", K::Refused, 1, 0, 0, R::TooManyObservations, "F.DAT, record 1: 101 observations, more than 100"},
      {"     1    2   11NN\r\n", K::Refused, 1, 0, 0, R::TooManyVariables, "F.DAT, record 1: 11 variables, more than 10"},
      {"    -1    2    2NN\r\n", K::Refused, 1, 0, 0, R::NegativeObservations,
       "F.DAT, record 1: a negative number of observations (-1)"},
      {"     1    2    1NN\r\n", K::Refused, 1, 0, 0, R::TooFewVariables, "F.DAT, record 1: 1 variables, fewer than 2"},
      {"     1    2    2NN\r\n 1.\r\n 2.\r\n 3.\r\n", K::EndOfFile, 5, 0, 0, R::None,
       "F.DAT ends before record 5 (AN OBSERVATION RECORD expected)"},
      {"     1    2    2NN\r\n 1.\r\n abc\r\n", K::UnreadableField, 3, 2, 16, R::None,
       "F.DAT, record 3, columns 2-16: not readable (A REAL NUMBER expected)"},
  };
  for (const Case& c : cases) {
    StringLineSource source(c.text);
    const DataFileRead r = parse_data_file(SOLKAR_FILE, source, "F.DAT");
    // This must be an ASSERT, because the lines below dereference the error, which a successful
    // read does not hold.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error->kind, c.kind) << c.text;
    EXPECT_EQ(r.error->file, "F.DAT");
    EXPECT_EQ(r.error->record, c.record) << c.text;
    EXPECT_EQ(r.error->first_column, c.first) << c.text;
    EXPECT_EQ(r.error->last_column, c.last) << c.text;
    EXPECT_EQ(r.error->refusal, c.refusal) << c.text;
    EXPECT_EQ(r.error->message(), c.message);
  }

  test::ScratchDir dir;
  const DataFileRead missing = load_data_file(VARSO_FILE, dir.file("NONE.DAT"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error->kind, K::CannotOpen);
  EXPECT_EQ(missing.error->system_error, ENOENT);

  // A folder in the way of the file: nothing is written, the failure says where.
  const auto failed = save_data_file(VARSO_FILE, DataSet{}, dir.path());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->kind, K::CannotWrite);
  // The action names the step that failed: the file could not even be created, since its path is a
  // folder.
  EXPECT_STREQ(failed->action, "CREATE");
  EXPECT_EQ(failed->system_error, EISDIR);
}

TEST(DataFileApi, ValuesBeyondTheCountsKeepTheStartingOnes) {
  DataSet start;
  // With one observation of two variables in the text, row 1 and column 2 lie just outside what is
  // read, so both marks must survive.
  start.DATA[1][0] = 9.0;
  start.DATA[0][2] = 8.0;
  // The records after the settings are S0 = 1 and the parameters 2 and 3, hence X[1] is 3. In the
  // observation record 0.5 ends in column 16 and 7. in column 31, the ends of two 15-column
  // fields.
  StringLineSource source("     1    2    2NN\r\n 1.\r\n 2.\r\n 3.\r\n             0.5             7.\r\n");
  const DataFileRead r = parse_data_file(SOLKAR_FILE, source, "F.DAT", start);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data.TUNIT, 'N');  // SOLKAR: the weighting letter comes first
  EXPECT_EQ(r.data.X[1], 3.0);
  EXPECT_EQ(r.data.DATA[0][1], 7.0);
  EXPECT_EQ(r.data.DATA[1][0], 9.0);
  EXPECT_EQ(r.data.DATA[0][2], 8.0);
}

}  // namespace
}  // namespace kin
