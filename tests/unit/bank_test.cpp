/*
 * Pins down the content of the question bank and the way entries are looked up in it. The bank
 * holds eleven categories, -1 to 9, of ten entries; each entry has a question and three answers
 * with effects on sales, trust and stress. One test measures the whole bank against recorded
 * ranges and counts, two compare chosen texts and rows word for word, and the last follows a drawn
 * number to its entry. The expected figures are literal, so a wanted change of content means
 * working them out again here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/boss/bank.h"

using game::BankEntry;

namespace {

constexpr std::string_view kWhatToDo = "何をしますか？";
constexpr std::string_view kClientRequest = "顧客から依頼が来ました、どうしますか？";

// True when the question or one of the answers contains either name. An entry counts once, however
// often it mentions them.
bool namesColleague(const BankEntry& e) {
  auto names = [](std::string_view s) {
    return s.find("ジョンソン") != std::string_view::npos || s.find("ワトソン") != std::string_view::npos;
  };
  return names(e.question) || std::any_of(e.answers.begin(), e.answers.end(), names);
}

// The pointers lead into the bank itself, so its storage has to outlive the call. Bank order is
// kept, and the check that entry i sits at index i relies on that.
std::vector<const BankEntry*> entriesOf(int category) {
  std::vector<const BankEntry*> out;
  for (const BankEntry& e : game::questionBank())
    if (e.category == category) out.push_back(&e);
  return out;
}

// Both ends are inclusive. The comparison is there for EXPECT_EQ on whole ranges.
struct Range {
  int lo, hi;
  bool operator==(const Range&) const = default;
};

// Lets a failed comparison print as, say, -15..13. It has to stay in the namespace of Range for
// the test library to find it.
std::ostream& operator<<(std::ostream& os, const Range& r) { return os << r.lo << ".." << r.hi; }

struct Stats {
  int distinctQuestions;
  Range sales, trust, stress;
  int salesOfOne;  // answers (of 30) whose raw sales effect is exactly 1
};

Stats statsOf(int category) {
  // Each range starts inside out, so the first value seen sets both ends. This holds as long as
  // effects stay within -1000 to 1000.
  Stats s{0, {1000, -1000}, {1000, -1000}, {1000, -1000}, 0};
  std::set<std::string_view> questions;
  auto widen = [](Range& r, int v) {
    r.lo = std::min(r.lo, v);
    r.hi = std::max(r.hi, v);
  };
  for (const BankEntry* e : entriesOf(category)) {
    questions.insert(e->question);
    // Index k picks one answer, and the three effect arrays run parallel to the answers.
    for (int k = 0; k < 3; ++k) {
      widen(s.sales, e->sales[k]);
      widen(s.trust, e->trust[k]);
      widen(s.stress, e->stress[k]);
      if (e->sales[k] == 1) ++s.salesOfOne;
    }
  }
  s.distinctQuestions = static_cast<int>(questions.size());
  return s;
}

}  // namespace

TEST(QuestionBank, ContentHasTheDesignedShapeAndBounds) {
  const auto bank = game::questionBank();
  ASSERT_EQ(bank.size(), 110u);

  // Each row gives the distinct questions, the ranges of sales, trust and stress, and the number
  // of answers whose sales effect is 1. Category 5 reads {1, 1} and 30: every one of its thirty
  // answers gives exactly 1 in sales.
  const std::map<int, Stats> expected = {
      {-1, {4, {-15, 13}, {-14, 20}, {-6, 20}, 1}},  {0, {2, {-8, 20}, {-4, 9}, {2, 14}, 2}},
      {1, {10, {-10, 10}, {-10, 10}, {-12, 15}, 3}}, {2, {10, {-5, 20}, {-9, 8}, {-5, 8}, 8}},
      {3, {10, {-12, 4}, {-8, 18}, {-18, 30}, 21}},  {4, {10, {-8, 2}, {-10, 8}, {-17, 8}, 23}},
      {5, {10, {1, 1}, {-24, 14}, {-13, 11}, 30}},   {6, {10, {-8, 1}, {-4, 10}, {-15, 8}, 26}},
      {7, {10, {0, 9}, {-6, 10}, {-10, 23}, 23}},    {8, {10, {-3, 1}, {-10, 10}, {-17, 16}, 29}},
      {9, {10, {-30, 10}, {-16, 20}, {-40, 20}, 6}},
  };
  for (const auto& [category, want] : expected) {
    SCOPED_TRACE(::testing::Message() << "category " << category);
    const auto entries = entriesOf(category);
    // Stops here on a wrong size, since the loop below indexes ten entries.
    ASSERT_EQ(entries.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(entries[i]->entry, i);
    const Stats got = statsOf(category);
    EXPECT_EQ(got.distinctQuestions, want.distinctQuestions);
    EXPECT_EQ(got.sales, want.sales);
    EXPECT_EQ(got.trust, want.trust);
    EXPECT_EQ(got.stress, want.stress);
    EXPECT_EQ(got.salesOfOne, want.salesOfOne);
  }

  std::set<std::string_view> questions, answers, deskQuestions, talkQuestions;
  int colleagueEntries = 0, statements = 0;
  int salesOf30 = 0, stressOf40 = 0;
  for (const BankEntry& e : bank) {
    questions.insert(e.question);
    answers.insert(e.answers.begin(), e.answers.end());
    (e.category <= game::kLastDeskCategory ? deskQuestions : talkQuestions).insert(e.question);
    if (namesColleague(e)) ++colleagueEntries;
    // Looks for the full-width question mark, so a question ending in the ASCII one would be
    // counted as a statement.
    if (!e.question.ends_with("？")) ++statements;
    salesOf30 += static_cast<int>(std::count(e.sales.begin(), e.sales.end(), -30));
    stressOf40 += static_cast<int>(std::count(e.stress.begin(), e.stress.end(), -40));
  }
  // The distinct counts per category add up to 96. The shared "what to do" question appears in
  // three categories and the client request in two, which takes off 2 + 1 and leaves 93.
  EXPECT_EQ(questions.size(), 93u);
  EXPECT_EQ(answers.size(), 271u);
  EXPECT_EQ(colleagueEntries, 30);
  EXPECT_EQ(statements, 6);
  std::vector<std::string_view> shared;
  // The algorithm needs sorted input, which std::set gives by its own order.
  std::set_intersection(deskQuestions.begin(), deskQuestions.end(), talkQuestions.begin(),
                        talkQuestions.end(), std::back_inserter(shared));
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(shared.empty()) << "a desk question is also asked in conversation: " << shared.front();

  // The largest swings of the whole bank sit on one answer only.
  EXPECT_EQ(salesOf30, 1);
  EXPECT_EQ(stressOf40, 1);
  // Category 9, entry 0, third answer carries both extremes counted above, which ties the two
  // counts of one to the same answer.
  const BankEntry* rescue = game::findEntry(9, 0);
  ASSERT_NE(rescue, nullptr);
  EXPECT_EQ(rescue->sales[2], -30);
  EXPECT_EQ(rescue->trust[2], 20);
  EXPECT_EQ(rescue->stress[2], -40);
}

TEST(QuestionBank, DeskSituationsShareQuestionsAndAnswers) {
  // A situation is a run of entries, `first` to `last` inclusive, that ask the same question.
  struct Situation {
    int category, first, last;
    std::string_view question;
  };
  const Situation situations[] = {
      {-1, 0, 2, kWhatToDo},
      {-1, 3, 5, "全然大したことがない製品が作成者の人望だけで高評価されている製品があります、どうします？"},
      {-1, 6, 8, "顧客からクレームが来ました、どうしますか？"},
      {-1, 9, 9, "匿名で嫌がらせメールが届いています、どしますか？"},
      {0, 0, 4, kWhatToDo},
      {0, 5, 9, kClientRequest},
  };
  for (const Situation& s : situations) {
    const BankEntry* head = game::findEntry(s.category, s.first);
    ASSERT_NE(head, nullptr);
    for (int i = s.first; i <= s.last; ++i) {
      SCOPED_TRACE(::testing::Message() << "entry " << s.category << ", " << i);
      const BankEntry& e = *game::findEntry(s.category, i);
      EXPECT_EQ(e.question, s.question);
      // Only category -1 repeats its answers through a whole situation. In category 0 the third
      // answer changes, so that category is compared with the table below instead.
      if (s.category == -1) {
        EXPECT_EQ(e.answers, head->answers);
      }
    }
  }

  // Category 0 keeps its first two answers per situation and varies the third.
  struct Third {
    int entry;
    std::string_view first, second, third;
  };
  const Third thirds[] = {
      {0, "プロジェクトを進める", "社内メールで進捗をあげる", "ジョンソンにアドバイスをする"},
      {1, "プロジェクトを進める", "社内メールで進捗をあげる", "プロジェクトを見直す"},
      {2, "プロジェクトを進める", "社内メールで進捗をあげる", "プロジェクトを見直す"},
      {3, "プロジェクトを進める", "社内メールで進捗をあげる", "ジョンソンにアドバイスをする"},
      {4, "プロジェクトを進める", "社内メールで進捗をあげる", "ジョンソンにアドバイスをする"},
      {5, "快く受ける", "他の社員にふる", "より良い提案をする"},
      {6, "快く受ける", "他の社員にふる", "より良い提案をする"},
      {7, "快く受ける", "他の社員にふる", "秘蔵のプロジェクトを提案する"},
      {8, "快く受ける", "他の社員にふる", "より良い提案をする"},
      {9, "快く受ける", "他の社員にふる", "より良い提案をする"},
  };
  for (const Third& t : thirds) {
    SCOPED_TRACE(::testing::Message() << "entry 0, " << t.entry);
    const BankEntry& e = *game::findEntry(0, t.entry);
    // Array equality fixes the order of the answers too, which matters because the effects are
    // matched to them by index.
    EXPECT_EQ(e.answers, (std::array<std::string_view, 3>{t.first, t.second, t.third}));
  }

  // Category 1 borrows two desk questions but answers them its own way.
  EXPECT_EQ(game::findEntry(1, 0)->question, kWhatToDo);
  const BankEntry& request = *game::findEntry(1, 5);
  EXPECT_EQ(request.question, kClientRequest);
  // None of the answers to the borrowed request may turn up among the five category 0 entries that
  // ask the same thing.
  for (int i = 5; i <= 9; ++i) {
    const auto& theirs = game::findEntry(0, i)->answers;
    for (std::string_view a : request.answers)
      EXPECT_EQ(std::find(theirs.begin(), theirs.end(), a), theirs.end()) << a;
  }

  // A refusal offered twice, with the same effects both times.
  const BankEntry& refusal = *game::findEntry(2, 4);
  EXPECT_EQ(refusal.answers[0], "教えない");
  EXPECT_EQ(refusal.answers[1], "教えない");
  // Only the two identical answers are compared; the third option is not covered here.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(refusal.sales[k], 1);
    EXPECT_EQ(refusal.trust[k], -2);
    EXPECT_EQ(refusal.stress[k], 1);
  }
}

TEST(QuestionBank, GivenRowsAreExact) {
  // Effects line up with answers by position. In the first row below, the second answer gives 1 in
  // sales, 8 in trust and 6 in stress.
  struct Row {
    int category, entry;
    std::string_view question;
    std::array<std::string_view, 3> answers;
    std::array<int, 3> sales, trust, stress;
  };
  // The three morning entries share these texts and differ in their effects alone, so a mix-up
  // between them shows only in the numbers.
  constexpr std::array<std::string_view, 3> kMorning = {
      "新規顧客に営業メールを送る", "既存の星５顧客に利用状況を確認する", "既存の星１顧客に制裁を与える"};
  const Row rows[] = {
      {-1, 0, kWhatToDo, kMorning, {5, 1, -2}, {5, 8, 1}, {5, 6, -2}},
      {-1, 1, kWhatToDo, kMorning, {-4, -3, -5}, {-1, 1, 8}, {10, 12, -5}},
      {-1, 2, kWhatToDo, kMorning, {8, 5, -5}, {6, 16, -10}, {4, 5, 8}},
      {0, 0, kWhatToDo,
       {"プロジェクトを進める", "社内メールで進捗をあげる", "ジョンソンにアドバイスをする"},
       {4, 0, -1}, {1, 3, 5}, {6, 6, 8}},
      {1, 0, kWhatToDo,
       {"仕事をこなす", "オンラインゲームをする", "ジョンソンに迷惑メールを送る"},
       {5, 0, 0}, {2, -2, -3}, {6, -8, -10}},
      {2, 0, "依頼主から社長を呼べとメールがきています、どうしますか？",
       {"ジョンソンを社長ということにする", "私も見たことがないと返信", "いませんと返信"},
       {0, 0, 1}, {7, -5, 1}, {1, 3, -2}},
      {5, 9, "あなたの理想の上司とはなんですか？",
       {"頼りがいがある", "気分が常に一定で起伏がない", "物凄い仕事ができる"},
       {1, 1, 1}, {4, 5, 3}, {-4, -2, -1}},
      {8, 9, "昔は凄かったんだぜアピールを定期的に放つ上司がいます、どうしますか？",
       {"無視する", "無視する", "無視する"},
       {1, 1, 1}, {2, 2, 2}, {-5, -5, -5}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "entry " << r.category << ", " << r.entry);
    const BankEntry* e = game::findEntry(r.category, r.entry);
    // Ends the test on a missing entry, because the lines below dereference the pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, r.category);
    EXPECT_EQ(e->entry, r.entry);
    EXPECT_EQ(e->question, r.question);
    EXPECT_EQ(e->answers, r.answers);
    EXPECT_EQ(e->sales, r.sales);
    EXPECT_EQ(e->trust, r.trust);
    EXPECT_EQ(e->stress, r.stress);
  }
}

TEST(QuestionBank, VariantDrawFallsBackToTheDefaultEntry) {
  struct Case {
    int draw, entry;
  };
  // 0 and 10 are the two draws outside 1..9 that opening a question produces.
  const Case cases[] = {{0, 0}, {10, 0}, {1, 1}, {5, 5}, {9, 9}, {-1, 0}, {11, 0}};
  // Each category has its own entry 0, so the fallback is checked in all of them. A draw of 11
  // must give the entry 0 of that category and not run on into the next one.
  for (int category = game::kFirstCategory; category <= game::kLastCategory; ++category)
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "category " << category << " draw " << c.draw);
      const BankEntry& e = game::selectEntry(category, c.draw);
      // Compares addresses, so the result must be the very entry in the bank and not a copy or a
      // lookalike with the same texts.
      EXPECT_EQ(&e, game::findEntry(category, c.entry));
      EXPECT_EQ(e.category, category);
      EXPECT_EQ(e.entry, c.entry);
    }

  // Same texts, other effects: which entry was picked shows only in the numbers.
  const BankEntry& byZero = game::selectEntry(-1, 0);
  const BankEntry& byOne = game::selectEntry(-1, 1);
  EXPECT_EQ(byOne.question, byZero.question);
  EXPECT_EQ(byOne.answers, byZero.answers);
  // The first sales effects are 5 for entry 0 and -4 for entry 1.
  EXPECT_NE(byOne.sales, byZero.sales);

  // These lie just outside the valid categories. With no category there is no default entry to
  // fall back on, so findEntry returns null and selectEntry throws.
  for (int category : {-2, 10}) {
    EXPECT_EQ(game::findEntry(category, 0), nullptr);
    try {
      game::selectEntry(category, 1);
      ADD_FAILURE() << "category " << category << " was accepted";
    } catch (const std::out_of_range& err) {
      // The message must include the number that was asked for.
      EXPECT_NE(std::string(err.what()).find("category " + std::to_string(category)), std::string::npos)
          << err.what();
    }
  }
  // Unlike selectEntry, findEntry does not replace an entry number outside 0 to 9 by the default;
  // it returns null.
  EXPECT_EQ(game::findEntry(0, -1), nullptr);
  EXPECT_EQ(game::findEntry(0, 10), nullptr);
}
