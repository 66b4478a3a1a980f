/*
 * Exercises the plain-text number tables in memory and on disk. Text goes straight through
 * number_table_text::parse, or is stored with write_atomically and fetched again with read.
 * Failures come back as results whose error text names the file, so the tests compare whole
 * messages. The concurrency test lets one thread read a file while another keeps replacing it, and
 * accepts nothing but the two complete contents.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/numberTable.h"
#include "tempDir.h"

// Six lines of text make three rows: the comment, the empty line and the line with a lone tab add
// none. The last row counts although no line end follows it.
TEST(NumberTable, ReadsAnyLayoutOfNumbers) {
    const auto table = number_table_text::parse("# peak list\n"
                                                "\n"
                                                "1.000000000000000000e+07 10000000\n"
                                                "  3.0e7\t30000000.0   # third overtone\r\n"
                                                "\t\n"
                                                "5e7 +5E+07",
                                                "PeakFrequencies.txt");
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->columns, 2u);
    EXPECT_EQ(table->rows(), 3u);
    EXPECT_EQ(table->column(0), (std::vector<double>{1e7, 3e7, 5e7}));
    EXPECT_EQ(table->column(1), (std::vector<double>{1e7, 3e7, 5e7}));

    const auto one_row = number_table_text::parse("4.5e6 4.5e6", "x");
    ASSERT_TRUE(one_row);
    EXPECT_EQ(one_row->column(0), std::vector<double>{4.5e6});
}

TEST(NumberTable, MalformedFilesAreNamedErrors) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "The file f.txt holds no values"},
        {"# only a comment\n\n", "The file f.txt holds no values"},
        {"1 2\n3 x\n", "The file f.txt is malformed: line 2 holds \"x\", which is not a number"},
        {"1 2\n3\n",
         "The file f.txt is malformed: line 2 holds 1 values where the lines before hold 2"},
        {"1,2\n", "The file f.txt is malformed: line 1 holds \"1,2\", which is not a number"},
    };
    for (const auto& c : cases) {
        const auto table = number_table_text::parse(c.text, "f.txt");
        EXPECT_FALSE(table) << c.text;
        EXPECT_EQ(table.error(), c.error);
    }
    TempWorkingDir dir;
    EXPECT_EQ(number_table_text::read("missing.txt").error(),
              "The file missing.txt does not exist");
}

TEST(NumberTable, ReplacementIsAtomicForAConcurrentReader) {
    TempWorkingDir dir;
    const std::string path = dir.path() + "/t.txt";
    // The two tables differ in rows and in columns, 10 by 1 against 20000 by 2, so a cut or mixed
    // file shows up as another row count or a parse error.
    const std::vector<double> small(10, 1.0), large(20000, 2.0);
    const std::string small_text = number_table_text::exponent_rows({&small});
    const std::string large_text = number_table_text::exponent_rows({&large, &large});
    // The file must exist before the reader starts, or its first read could fail for want of a
    // file.
    ASSERT_TRUE(number_table_text::write_atomically(path, small_text));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::string first_error;
    std::thread reader([&] {
        while (!done) {
            const auto table = number_table_text::read(path);
            if (!table || (table->rows() != 10 && table->rows() != 20000)) {
                // Just the first failure is described. The string needs no lock, because the main
                // thread looks at it after the join.
                if (torn++ == 0)
                    first_error = table ? std::to_string(table->rows()) + " rows" : table.error();
            }
        }
    });
    // Even rounds write the large table and odd ones the small, so each replacement changes the
    // content, starting from the small one.
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(number_table_text::write_atomically(path, i % 2 ? small_text : large_text));
    }
    // The reader loops until this is set, so the join would never return if it came first.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0) << first_error;
}

TEST(NumberTable, WriteFailureIsReported) {
    TempWorkingDir dir;
    const auto status = number_table_text::write_atomically("no/such/folder/t.txt", "1\n");
    EXPECT_FALSE(status);
    EXPECT_NE(status.error().find("no/such/folder/t.txt"), std::string::npos);
}
