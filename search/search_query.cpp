#include "search/search_query.h"

#include <optional>

#include "search/word_folding.h"

namespace gtrx {
namespace {

// FTS5 refuses a query deeper than 256 operators: brackets nested deeper
// than this count as none, and words past the last one are left out.
constexpr int kMaxBrackets = 8;
constexpr size_t kMaxWords = 64;

// The index's columns, by the names the query gives them.
constexpr std::pair<std::string_view, std::string_view> kFields[] = {
    {"title", "title"}, {"heading", "headings"}, {"headings", "headings"},
    {"url", "url"},     {"text", "body"},
};

struct Token {
    enum class Kind { Word, Phrase, Open, Close, And, Or, Not, End };
    Kind kind = Kind::End;
    std::string text;
    bool prefix = false;
    std::string_view column;  // empty: every column
};

bool IsBreak(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')' || c == '"';
}

class Lexer {
  public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token next() {
        while (i_ < text_.size() && IsBreak(text_[i_]) && text_[i_] != '(' && text_[i_] != ')' &&
               text_[i_] != '"') {
            ++i_;
        }
        Token token;
        if (i_ >= text_.size()) {
            return token;
        }
        if (text_[i_] == '(' || text_[i_] == ')') {
            token.kind = text_[i_++] == '(' ? Token::Kind::Open : Token::Kind::Close;
            return token;
        }
        token.column = field();
        if (i_ < text_.size() && text_[i_] == '"') {
            size_t close = text_.find('"', i_ + 1);
            size_t end = close == std::string_view::npos ? text_.size() : close;
            token.kind = Token::Kind::Phrase;
            token.text = text_.substr(i_ + 1, end - i_ - 1);
            i_ = close == std::string_view::npos ? end : end + 1;
            token.prefix = i_ < text_.size() && text_[i_] == '*' && ++i_;
            return token;
        }
        size_t start = i_;
        while (i_ < text_.size() && !IsBreak(text_[i_])) {
            ++i_;
        }
        token.text = text_.substr(start, i_ - start);
        token.kind = Token::Kind::Word;
        if (token.column.empty()) {
            if (token.text == "AND") {
                token.kind = Token::Kind::And;
            } else if (token.text == "OR") {
                token.kind = Token::Kind::Or;
            } else if (token.text == "NOT") {
                token.kind = Token::Kind::Not;
            }
        }
        while (!token.text.empty() && token.text.back() == '*') {
            token.text.pop_back();
            token.prefix = true;
        }
        return token;
    }

  private:
    // A field name and ":" before a word or phrase; its column.
    std::string_view field() {
        std::string_view rest = text_.substr(i_);
        for (const auto& [name, column] : kFields) {
            if (rest.size() > name.size() + 1 && rest.starts_with(name) &&
                rest[name.size()] == ':' &&
                (!IsBreak(rest[name.size() + 1]) || rest[name.size() + 1] == '"')) {
                i_ += name.size() + 1;
                return column;
            }
        }
        return {};
    }

    std::string_view text_;
    size_t i_ = 0;
};

// The operators of FTS5, weakest first.
enum class Op { Or, And, Not, None };

// An expression of the query, as FTS5 text, whether it can match a page by
// itself (something that is not only excluded), and its outermost operator.
struct Part {
    std::string fts;
    bool positive = false;
    Op op = Op::None;
};

// part as an operand of op: in brackets only where FTS5 would read it
// otherwise, so that a long query nests no deeper than its own brackets.
std::string Operand(const Part& part, Op op, bool right) {
    bool bracket = part.op != Op::None && (part.op < op || (op == Op::Not && right));
    return bracket ? "(" + part.fts + ")" : part.fts;
}

class Parser {
  public:
    explicit Parser(std::string_view text) : lexer_(text) { advance(); }

    SearchQuery parse() {
        SearchQuery query;
        std::optional<Part> part;
        while (token_.kind != Token::Kind::End) {
            std::optional<Part> next = orExpression(false);
            if (next) {
                part = part ? join(*part, " AND ", *next) : std::move(next);
            } else {
                advance();  // a stray ")" or a dangling operator
            }
        }
        if (!part) {
            query.error = "There is nothing to search for: give a word.";
        } else if (!part->positive) {
            query.error = "NOT only excludes: give a word to search for before it.";
        } else {
            query.match = part->fts;
            query.terms = std::move(terms_);
        }
        return query;
    }

  private:
    void advance() { token_ = lexer_.next(); }

    static Part binary(const Part& left, std::string_view name, const Part& right, bool positive) {
        Op op = name == " OR " ? Op::Or : name == " AND " ? Op::And : Op::Not;
        return {Operand(left, op, false) + std::string(name) + Operand(right, op, true), positive,
                op};
    }

    // FTS5 has no NOT of its own: a part that only excludes (positive
    // false) stands for what its fts does not match, and is joined so.
    static Part join(const Part& left, std::string_view op, const Part& right) {
        if (op == " OR ") {
            if (left.positive != right.positive) {
                // "a OR NOT b" has no form: the part that finds something stands.
                return left.positive ? left : right;
            }
            return binary(left, left.positive ? " OR " : " AND ", right, left.positive);
        }
        if (left.positive && right.positive) {
            return binary(left, " AND ", right, true);
        }
        if (left.positive != right.positive) {
            return left.positive ? binary(left, " NOT ", right, true)
                                 : binary(right, " NOT ", left, true);
        }
        return binary(left, " OR ", right, false);
    }

    // left NOT right.
    static Part exclude(const Part& left, const Part& right) {
        Part negated{right.fts, !right.positive, right.op};
        return join(left, " AND ", negated);
    }

    // negated: whether the words stand under a NOT (or an odd number of them).
    std::optional<Part> orExpression(bool negated) {
        std::optional<Part> left = andExpression(negated);
        while (token_.kind == Token::Kind::Or) {
            advance();
            std::optional<Part> right = andExpression(negated);
            if (left && right) {
                left = join(*left, " OR ", *right);
            } else if (right) {
                left = std::move(right);
            }
        }
        return left;
    }

    bool startsOperand() const {
        return token_.kind == Token::Kind::Word || token_.kind == Token::Kind::Phrase ||
               token_.kind == Token::Kind::Open || token_.kind == Token::Kind::Not;
    }

    std::optional<Part> andExpression(bool negated) {
        std::optional<Part> left = notExpression(negated);
        while (token_.kind == Token::Kind::And || startsOperand()) {
            if (token_.kind == Token::Kind::And) {
                advance();
            }
            std::optional<Part> right = notExpression(negated);
            if (left && right) {
                left = join(*left, " AND ", *right);
            } else if (right) {
                left = std::move(right);
            } else if (!startsOperand() && token_.kind != Token::Kind::And) {
                break;
            }
        }
        return left;
    }

    std::optional<Part> notExpression(bool negated) {
        std::optional<Part> left = primary(negated);
        while (token_.kind == Token::Kind::Not) {
            advance();
            std::optional<Part> right = primary(!negated);
            if (left && right) {
                left = exclude(*left, *right);
            } else if (right) {
                left = Part{right->fts, !right->positive, right->op};
            }
        }
        return left;
    }

    std::optional<Part> primary(bool negated) {
        while (token_.kind == Token::Kind::Open && brackets_ == kMaxBrackets) {
            advance();
        }
        if (token_.kind == Token::Kind::Open) {
            advance();
            ++brackets_;
            std::optional<Part> inside;
            while (token_.kind != Token::Kind::Close && token_.kind != Token::Kind::End) {
                std::optional<Part> next = orExpression(negated);
                if (next) {
                    inside = inside ? join(*inside, " AND ", *next) : std::move(next);
                } else if (token_.kind != Token::Kind::Close) {
                    advance();
                }
            }
            advance();
            --brackets_;
            return inside;
        }
        if (token_.kind != Token::Kind::Word && token_.kind != Token::Kind::Phrase) {
            return std::nullopt;
        }
        Token token = std::move(token_);
        advance();
        return words(token, negated);
    }

    // A word or phrase as an FTS5 string: its words as the index splits
    // them, so that punctuation can never be read as query syntax.
    std::optional<Part> words(const Token& token, bool excluded) {
        std::vector<TextWord> found = WordsOf(token.text);
        if (found.empty() || words_ == kMaxWords) {
            return std::nullopt;
        }
        ++words_;
        std::string fts = "\"";
        for (size_t i = 0; i < found.size(); ++i) {
            fts += (i ? " " : "") + found[i].folded;
            if (!excluded) {
                bool last = i + 1 == found.size();
                terms_.push_back({found[i].folded, last && token.prefix, i > 0});
            }
        }
        fts += "\"";
        if (token.prefix) {
            fts += " *";
        }
        if (!token.column.empty()) {
            fts = std::string(token.column) + " : " + fts;
        }
        return Part{fts, true};
    }

    Lexer lexer_;
    Token token_;
    int brackets_ = 0;
    size_t words_ = 0;
    std::vector<SearchTerm> terms_;
};

}  // namespace

SearchQuery ParseSearchQuery(std::string_view text) {
    return Parser(text).parse();
}

bool TermMatches(const SearchTerm& term, std::string_view folded) {
    return term.prefix ? folded.starts_with(term.folded) : folded == term.folded;
}

}  // namespace gtrx
