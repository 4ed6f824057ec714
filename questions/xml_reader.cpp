#include "questions/xml_reader.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include "questions/answer_judging.h"
#include "questions/answer_typing.h"
#include "questions/file_text.h"
#include "questions/html_text.h"
#include "questions/xml_document.h"

namespace {

constexpr std::string_view YesOrNoSuffix = " (y/n)";
// Choices are lettered a to j: more would not fit the letters a player expects.
constexpr std::size_t LargestChoiceCount = 10;
// The digits a range's end may need: beyond them a tolerance means nothing beside its number.
constexpr std::size_t LargestRangeDigits = 40;
constexpr std::string_view AnyOtherAnswer = "*";

std::string_view trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The text of an element's <NAME><text>...</text></NAME>; empty when it has none.
std::string_view textIn(const XmlElement& element, std::string_view name) {
  const XmlElement* part = childNamed(element, name);
  if (part == nullptr) return {};
  const XmlElement* text = childNamed(*part, "text");
  return text == nullptr ? std::string_view() : std::string_view(text->text);
}

// The own text of the element's child of that name, its spaces around it left out; empty when it
// has none.
std::string_view childText(const XmlElement& element, std::string_view name) {
  const XmlElement* child = childNamed(element, name);
  return child == nullptr ? std::string_view() : trim(child->text);
}

// A fraction as the export writes it ("100", "33.33333", "-50"): whole percent, from -100 to 100,
// toward zero; 0 for anything else.
int weightOf(std::string_view fraction) {
  const std::optional<DecimalNumber> value = parseDecimal(trim(fraction));
  return value ? wholePercent(*value) : 0;
}

class XmlReader {
 public:
  explicit XmlReader(QuestionFileReading& reading) : reading_(reading), list_(reading.list) {}

  void readQuestion(const XmlElement& question);

 private:
  void error(int line, std::string what) { reading_.errors.push_back({line, std::move(what)}); }
  void leaveOut(int line, std::string what) { reading_.leftOut.push_back({line, std::move(what)}); }

  // A text in the format its element says, as the terminal shows it; nothing when it cannot be
  // shown (and the question is left out, with the reason).
  std::optional<std::string> shown(const XmlElement& holder, std::string_view name);
  std::optional<std::string> shownText(std::string_view raw, std::string_view format);
  TextSpan keepFeedback(const XmlElement& answer, std::string_view name);

  bool keepShortAnswers(const XmlElement& question, ListedQuestion& listed);
  bool keepChoices(const XmlElement& question, ListedQuestion& listed);
  bool keepTruth(const XmlElement& question, ListedQuestion& listed, std::string& text);
  bool keepNumbers(const XmlElement& question, ListedQuestion& listed);

  QuestionFileReading& reading_;
  QuestionList& list_;
  std::uint32_t category_ = 0;
  int line_ = 0;             // the question's
  bool unshowable_ = false;  // a text of this question could not be shown; it is left out
};

std::optional<std::string> XmlReader::shownText(std::string_view raw, std::string_view format) {
  PlainText plain;
  if (format == "plain_text") {
    plain.text = std::string(raw);
  } else if (format == "markdown") {
    plain = plainTextOfMarkdown(raw);
  } else {
    plain = plainTextOfHtml(raw);
  }
  if (plain.unshowable.empty()) return onOneLine(trim(plain.text));
  if (!unshowable_) {
    leaveOut(line_, "a question with " + plain.unshowable + ", which the terminal cannot show");
  }
  unshowable_ = true;
  return std::nullopt;
}

std::optional<std::string> XmlReader::shown(const XmlElement& holder, std::string_view name) {
  const XmlElement* part = childNamed(holder, name);
  if (part == nullptr) return std::string();
  // An image the export carries with the text is one the terminal cannot show.
  if (childNamed(*part, "file") != nullptr) {
    if (!unshowable_) leaveOut(line_, "a question with an image, which the terminal cannot show");
    unshowable_ = true;
    return std::nullopt;
  }
  const XmlElement* text = childNamed(*part, "text");
  if (text == nullptr) return std::string();
  return shownText(text->text, attributeOf(*part, "format"));
}

TextSpan XmlReader::keepFeedback(const XmlElement& answer, std::string_view name) {
  const std::optional<std::string> text = shown(answer, name);
  if (!text || text->empty()) return {};
  return keepText(list_, *text);
}

void XmlReader::readQuestion(const XmlElement& question) {
  const std::string_view type = attributeOf(question, "type");
  line_ = question.line;
  unshowable_ = false;
  if (type == "category") {
    std::string path(trim(textIn(question, "category")));
    const auto found = std::find(list_.categories.begin(), list_.categories.end(), path);
    category_ = static_cast<std::uint32_t>(found - list_.categories.begin());
    if (found == list_.categories.end()) list_.categories.push_back(std::move(path));
    return;
  }
  if (type == "description") return leaveOut(line_, "a description, which asks nothing");
  if (type == "essay") return leaveOut(line_, "an essay question, which has no answer to judge");
  if (type == "matching") return leaveOut(line_, "a matching question");
  if (type != "shortanswer" && type != "multichoice" && type != "truefalse" &&
      type != "numerical") {
    return leaveOut(line_,
                    "a question of the type " + quoted(type) + ", which the game cannot ask");
  }
  std::optional<std::string> text = shown(question, "questiontext");
  if (!text) return;
  if (withoutFinalQuestionMark(*text).empty()) return error(line_, "a question without its text");
  std::optional<std::string> general = shown(question, "generalfeedback");
  if (!general) return;

  ListedQuestion listed;
  listed.line = line_;
  listed.category = category_;
  std::string asked(withoutFinalQuestionMark(*text));
  bool kept = false;
  if (type == "shortanswer") {
    kept = keepShortAnswers(question, listed);
  } else if (type == "multichoice") {
    kept = keepChoices(question, listed);
  } else if (type == "truefalse") {
    kept = keepTruth(question, listed, asked);
  } else {
    kept = keepNumbers(question, listed);
  }
  if (!kept || unshowable_) return;
  listed.question = keepText(list_, asked);
  if (isScriptureReference(*general)) {
    listed.reference = keepText(list_, *general);
  } else if (!general->empty()) {
    listed.generalFeedback = keepText(list_, *general);
  }
  list_.questions.push_back(listed);
}

bool XmlReader::keepShortAnswers(const XmlElement& question, ListedQuestion& listed) {
  listed.judging = childText(question, "usecase") == "1" ? Judging::Exact : Judging::IgnoringCase;
  listed.starIsWildcard = true;
  listed.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
  bool typeable = true;
  int bestWeight = 0;
  for (const XmlElement& answer : question.children) {
    if (answer.name != "answer") continue;
    const int weight = std::max(weightOf(attributeOf(answer, "fraction")), 0);
    const std::string text(childText(answer, "text"));
    const TextSpan feedback = keepFeedback(answer, "feedback");
    if (text.empty()) {
      error(answer.line, "an answer that is empty");
      typeable = false;
      continue;
    }
    if (weight == 0 && feedback.size == 0) continue;
    if (weight > 0) {
      if (const auto why = whyNeverTyped(text)) {
        error(answer.line, "the answer " + quoted(text) + " can never be typed: " + *why);
        typeable = false;
        continue;
      }
    }
    const TextSpan kept = keepText(list_, text);
    if (weight > bestWeight) {
      bestWeight = weight;
      listed.shownAnswer = kept;
    }
    list_.answers.push_back({kept, feedback, static_cast<std::int8_t>(weight)});
  }
  listed.answerCount = static_cast<std::uint32_t>(list_.answers.size() - listed.firstAnswer);
  listed.wrongFeedback = keepFeedback(question, "incorrectfeedback");
  if (!typeable || unshowable_) return false;
  if (bestWeight == 0) {
    leaveOut(listed.line, "a short answer question with no right answer");
    return false;
  }
  return true;
}

bool XmlReader::keepChoices(const XmlElement& question, ListedQuestion& listed) {
  const std::string_view single = childText(question, "single");
  const bool oneRight = single.empty() || single == "true" || single == "1";
  std::vector<const XmlElement*> choices;
  for (const XmlElement& answer : question.children) {
    if (answer.name == "answer") choices.push_back(&answer);
  }
  if (choices.size() > LargestChoiceCount) {
    leaveOut(listed.line, "a multiple-choice question with more than " +
                              std::to_string(LargestChoiceCount) +
                              " choices, more than the letters a to j");
    return false;
  }
  listed.judging = oneRight ? Judging::Choice : Judging::Choices;
  listed.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
  std::string right;
  int bestWeight = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const XmlElement& choice = *choices[i];
    const std::optional<std::string> text =
        shownText(childText(choice, "text"), attributeOf(choice, "format"));
    if (!text) return false;
    if (text->empty()) {
      error(choice.line, "a choice that is empty");
      return false;
    }
    const int weight = oneRight ? std::max(weightOf(attributeOf(choice, "fraction")), 0)
                                : weightOf(attributeOf(choice, "fraction"));
    const std::string lettered = std::string(1, static_cast<char>('a' + i)) + ") " + *text;
    if (!oneRight && weight > 0) {
      right += (right.empty() ? "" : ", ") + lettered;
    } else if (oneRight && weight > bestWeight) {
      bestWeight = weight;
      right = lettered;
    }
    list_.answers.push_back({keepText(list_, *text), keepFeedback(choice, "feedback"),
                             static_cast<std::int8_t>(weight)});
  }
  listed.answerCount = static_cast<std::uint32_t>(choices.size());
  listed.wrongFeedback = keepFeedback(question, "incorrectfeedback");
  if (unshowable_) return false;
  if (right.empty()) {
    leaveOut(listed.line, "a multiple-choice question with no right choice");
    return false;
  }
  listed.shownAnswer = keepText(list_, right);
  return true;
}

bool XmlReader::keepTruth(const XmlElement& question, ListedQuestion& listed, std::string& text) {
  listed.judging = Judging::YesOrNo;
  std::optional<bool> truth;
  TextSpan rightFeedback;
  for (const XmlElement& answer : question.children) {
    if (answer.name != "answer") continue;
    const std::string_view says = childText(answer, "text");
    const bool isTrue = says == "true";
    if (!isTrue && says != "false") {
      error(answer.line, "a true/false answer that is neither true nor false: " + quoted(says));
      return false;
    }
    if (weightOf(attributeOf(answer, "fraction")) > 0) {
      truth = isTrue;
      rightFeedback = keepFeedback(answer, "feedback");
    } else {
      listed.wrongFeedback = keepFeedback(answer, "feedback");
    }
  }
  if (!truth) {
    leaveOut(listed.line, "a true/false question with no right answer");
    return false;
  }
  listed.firstAnswer = static_cast<std::uint32_t>(list_.answers.size());
  listed.answerCount = 1;
  listed.shownAnswer = keepText(list_, *truth ? "y" : "n");
  list_.answers.push_back({listed.shownAnswer, rightFeedback, FullMarks});
  text += YesOrNoSuffix;
  return true;
}

bool XmlReader::keepNumbers(const XmlElement& question, ListedQuestion& listed) {
  listed.judging = Judging::NumberInRange;
  listed.firstAnswer = static_cast<std::uint32_t>(list_.ranges.size());
  bool readable = true;
  int bestWeight = 0;
  std::string firstShown;
  for (const XmlElement& answer : question.children) {
    if (answer.name != "answer") continue;
    const std::string_view written = childText(answer, "text");
    const TextSpan feedback = keepFeedback(answer, "feedback");
    const int weight = std::max(weightOf(attributeOf(answer, "fraction")), 0);
    if (written == AnyOtherAnswer) {
      // The export's way to give feedback to any other number.
      if (weight == 0) listed.wrongFeedback = feedback;
      continue;
    }
    const std::optional<DecimalNumber> value = typedNumber(written);
    const std::string_view toleranceText = childText(answer, "tolerance");
    const std::optional<DecimalNumber> tolerance =
        toleranceText.empty() ? DecimalNumber{} : typedNumber(toleranceText);
    if (!value || !tolerance) {
      error(answer.line,
            "a number that cannot be read: " + quoted(value ? toleranceText : written));
      readable = false;
      continue;
    }
    const DecimalNumber margin = magnitude(*tolerance);
    const auto low = addDecimal(*value, negated(margin), LargestRangeDigits);
    const auto high = addDecimal(*value, margin, LargestRangeDigits);
    if (!low || !high) {
      error(answer.line,
            "a tolerance too small to mean anything beside its number: " + quoted(toleranceText));
      readable = false;
      continue;
    }
    if (weight == 0 && feedback.size == 0) continue;
    if (weight > bestWeight) {
      bestWeight = weight;
      firstShown = std::string(written);
      if (!margin.digits.empty())
        firstShown += " (give or take " + std::string(toleranceText) + ")";
    }
    list_.ranges.push_back({*low, *high, feedback, static_cast<std::uint8_t>(weight)});
  }
  listed.answerCount = static_cast<std::uint32_t>(list_.ranges.size() - listed.firstAnswer);
  if (!readable || unshowable_) return false;
  if (bestWeight == 0) {
    leaveOut(listed.line, "a numerical question with no right answer");
    return false;
  }
  listed.shownAnswer = keepText(list_, firstShown);
  return true;
}

}  // namespace

QuestionFileReading readMoodleXmlQuestions(std::string_view text) {
  QuestionFileReading reading;
  std::string composed;
  text = composedText(text, composed);
  // Its texts are shown on the terminal: none may drive it.
  findUnshowableText(text, reading.errors);
  if (!reading.errors.empty()) return reading;
  XmlParse parse = parseXmlDocument(text);
  if (!parse.errors.empty()) {
    reading.errors = std::move(parse.errors);
    return reading;
  }
  if (parse.root.empty() || parse.root.front().name != "quiz") {
    const std::string root = parse.root.empty() ? std::string() : parse.root.front().name;
    reading.errors.push_back(
        {parse.root.empty() ? 0 : parse.root.front().line,
         "XML whose first element is " + quoted("<" + root + ">") +
             ", not a Moodle XML <quiz>; export the questions as Moodle XML, GIFT, Aiken or CSV"});
    return reading;
  }
  XmlReader reader(reading);
  for (const XmlElement& question : parse.root.front().children) {
    if (question.name == "question") reader.readQuestion(question);
  }
  return reading;
}

bool looksLikeMoodleXml(std::string_view text) {
  text = withoutByteOrderMark(text);
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    if (text.substr(0, at).find_first_not_of(" \t\r\n") != std::string_view::npos &&
        at == text.find('<')) {
      return false;  // text before the first tag: no XML document
    }
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<?")) {
      at = text.find("?>", at);
    } else if (rest.starts_with("<!--")) {
      at = text.find("-->", at);
    } else {
      return rest.starts_with("<quiz") && rest.size() > 5 &&
             (rest[5] == '>' || rest[5] == ' ' || rest[5] == '\n' || rest[5] == '\t' ||
              rest[5] == '\r');
    }
    if (at == std::string_view::npos) return false;
  }
  return false;
}
