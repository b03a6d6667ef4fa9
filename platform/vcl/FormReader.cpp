// Builds a form from its description, the text form of a form resource:
//
//   object FormMain: TFormMain
//     Caption = 'Title'
//     OnCreate = FormCreate
//     object LabelX: TLabel
//       Left = 8
//     end
//   end
//
// A faulty description is a programming error, so anything the reader does
// not understand stops it with an exception that names the line.
#include "FormReader.h"

#include <cctype>

namespace vcl {

namespace {

// A fresh token is of kind End, which is what Next returns at the end of the text, however often
// it is called.
struct Token {
    enum Kind { End, Identifier, Integer, String, Symbol } kind = End;
    std::string text; // identifier, string, or the symbol character
    int64_t integer = 0;
    int line = 1;
};

// Cuts the text into tokens in one forward pass. The only step back is in ReadString, when no '+'
// follows a string.
class Lexer {
  public:
    explicit Lexer(const std::string& text) : FText(text) {}

    Token Next() {
        SkipSpace();
        Token token;
        // Taken after the blanks are skipped, so it is the line on which the token begins.
        token.line = FLine;
        if (FPos >= FText.size())
            return token;
        const char c = FText[FPos];
        // The character functions are undefined for negative values, which a plain char can have
        // for bytes above 127; hence the cast here and below.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token.kind = Token::Identifier;
            token.text = ReadIdentifier();
            return token;
        }
        // A sign belongs to a number only when a digit or '$' follows directly. Otherwise it
        // becomes a symbol, which ReadValue refuses.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '$' ||
            ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
             (std::isdigit(static_cast<unsigned char>(FText[FPos + 1])) ||
              FText[FPos + 1] == '$'))) {
            token.kind = Token::Integer;
            token.integer = ReadInteger(token.line);
            return token;
        }
        if (c == '\'' || c == '#') {
            token.kind = Token::String;
            token.text = ReadString(token.line);
            return token;
        }
        // Nothing is refused here: any other character becomes a symbol of its own, and the reader
        // decides whether it fits.
        token.kind = Token::Symbol;
        token.text = std::string(1, c);
        ++FPos;
        return token;
    }

  private:
    void SkipSpace() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            // The only place that counts lines. That suffices because identifiers and numbers stop
            // at a line break and a quoted part fails on one.
            if (c == '\n')
                ++FLine;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                break;
            ++FPos;
        }
    }

    // A dot is taken in only when a letter or underscore follows, so Font.Name is one identifier,
    // while in "Font." the dot is left over as a symbol.
    std::string ReadIdentifier() {
        const std::size_t start = FPos;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
                ++FPos;
            else if (c == '.' && FPos + 1 < FText.size() &&
                     (std::isalpha(static_cast<unsigned char>(FText[FPos + 1])) ||
                      FText[FPos + 1] == '_'))
                ++FPos; // a qualified name such as Font.Name
            else
                break;
        }
        return FText.substr(start, FPos - start);
    }

    int64_t ReadInteger(int line) {
        bool negative = false;
        if (FText[FPos] == '-' || FText[FPos] == '+') {
            negative = FText[FPos] == '-';
            ++FPos;
        }
        const bool hex = FText[FPos] == '$';
        if (hex)
            ++FPos;
        const std::size_t start = FPos;
        int64_t value = 0;
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            // The limit is tested after each digit, so the value is at most 2^40 before the next
            // step and int64_t cannot overflow. $FF runs 15, then 15 * 16 + 15 = 255. The sign is
            // applied at the end, so -$10 gives -16.
            value = value * (hex ? 16 : 10) + digit;
            if (value > (int64_t{1} << 40))
                Fail(line, "number out of range");
            ++FPos;
        }
        // Reached by a '$' with no hexadecimal digit after it; Next has made sure that a decimal
        // number has at least one.
        if (FPos == start)
            Fail(line, "a number without digits");
        // Refuses 1.5 or 12ab as a whole. Otherwise 1 would be taken as the value and the rest
        // reported as a misplaced property name.
        if (FPos < FText.size() &&
            (FText[FPos] == '.' || std::isalpha(static_cast<unsigned char>(FText[FPos]))))
            Fail(line, "an unsupported number");
        return negative ? -value : value;
    }

    // Quoted parts ('it''s') and character codes (#39) joined without blanks,
    // and such strings joined across lines with '+'.
    std::string ReadString(int line) {
        // Each pass of the loop adds one quoted part or one character code. For 'a'#66 the first
        // pass adds a, the second computes 6 * 10 + 6 = 66 and adds B, and the third finds neither
        // and ends the string.
        std::string result;
        for (;;) {
            if (FPos < FText.size() && FText[FPos] == '\'') {
                ++FPos;
                for (;;) {
                    // A quoted part must close on its own line, so a forgotten quote is reported
                    // where the string began and does not swallow the lines after it.
                    if (FPos >= FText.size() || FText[FPos] == '\n')
                        Fail(line, "a string without its closing quote");
                    if (FText[FPos] == '\'') {
                        // Two quotes in a row stand for one in the text. This has to be tested
                        // before a single quote is taken as the closing one.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                            result += '\'';
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    result += FText[FPos++];
                }
            } else if (FPos < FText.size() && FText[FPos] == '#') {
                ++FPos;
                const std::size_t start = FPos;
                int code = 0;
                while (FPos < FText.size() &&
                       std::isdigit(static_cast<unsigned char>(FText[FPos]))) {
                    code = code * 10 + (FText[FPos] - '0');
                    // Tested inside the loop, so a long run of digits cannot overflow the int, and
                    // the code fits the one byte it becomes.
                    if (code > 255)
                        Fail(line, "a character code above 255");
                    ++FPos;
                }
                if (FPos == start)
                    Fail(line, "a character code without digits");
                result += static_cast<char>(code);
            } else {
                // A '+' after the string continues it with the next string.
                const std::size_t save = FPos;
                const int saveLine = FLine;
                SkipSpace();
                if (FPos < FText.size() && FText[FPos] == '+') {
                    ++FPos;
                    SkipSpace();
                    // Line breaks on either side of the '+' have been skipped by now, which lets a
                    // long string run over several lines.
                    if (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#'))
                        continue;
                    Fail(FLine, "'+' without a string after it");
                }
                // The position and the line go back together. With only the position restored, the
                // next SkipSpace would count the same line breaks a second time and later errors
                // would name the wrong line.
                FPos = save;
                FLine = saveLine;
                return result;
            }
        }
    }

  public:
    // Static and public so that the reader can report errors with it too. Being noreturn, it may
    // also end a function that has to return a value, as in ReadValue.
    [[noreturn]] static void Fail(int line, const std::string& what) {
        throw Exception("Form description, line " + std::to_string(line) + ": " + what);
    }

  private:
    const std::string& FText;
    std::size_t FPos = 0;
    int FLine = 1;
};

// The three keywords are treated alike from here on; ReadObject does not look at which one it was.
bool IsObjectKeyword(const Token& token) {
    return token.kind == Token::Identifier &&
           (SameText(token.text, "object") || SameText(token.text, "inherited") ||
            SameText(token.text, "inline"));
}

} // namespace

namespace {

// The reader proper; a friend of nobody, it works through the form's
// registries, passed in by ReadDescription.
class FormDescriptionReader {
  public:
    FormDescriptionReader(TForm* form, const std::string& text, TFindField findField,
                          TFindHandler findHandler)
        : FForm(form), FLexer(text), FFindField(std::move(findField)),
          FFindHandler(std::move(findHandler)) {
        // From here on FToken holds the next token not yet consumed, and each method below leaves
        // it that way.
        Advance();
    }

    void Read() {
        if (!IsObjectKeyword(FToken))
            Lexer::Fail(FToken.line, "the description must begin with 'object'");
        ReadObject(true);
        // The description holds exactly one outermost object; a second one after its 'end' is an
        // error.
        if (FToken.kind != Token::End)
            Lexer::Fail(FToken.line, "text after the final 'end'");
    }

    const std::set<std::string>& FieldsSet() const { return FFieldsSet; }

  private:
    void Advance() { FToken = FLexer.Next(); }

    std::string ExpectIdentifier(const char* what) {
        if (FToken.kind != Token::Identifier)
            Lexer::Fail(FToken.line, std::string("expected ") + what);
        // Copied first, because Advance overwrites FToken.
        std::string text = FToken.text;
        Advance();
        return text;
    }

    void ExpectSymbol(char symbol) {
        if (FToken.kind != Token::Symbol || FToken.text[0] != symbol)
            Lexer::Fail(FToken.line, std::string("expected '") + symbol + "'");
        Advance();
    }

    // Begins on the keyword and returns with FToken just past the matching 'end'. Nested objects
    // are read by recursion, but each is created with the form as its owner and not the object
    // around it, so the tree comes out flat.
    void ReadObject(bool root) {
        const int line = FToken.line;
        Advance(); // object
        const std::string name = ExpectIdentifier("a component name");
        std::string className;
        // The grammar lets the class be left out, but only the root may do so. The root's class is
        // not checked against the form and serves only in messages.
        if (FToken.kind == Token::Symbol && FToken.text == ":") {
            Advance();
            className = ExpectIdentifier("a class name");
        }
        TComponent* component = FForm;
        if (root) {
            FForm->SetName(name);
        } else {
            if (className.empty())
                Lexer::Fail(line, "object " + name + " has no class");
            const TComponentFactory factory = FindComponentClass(className);
            if (factory == nullptr)
                Lexer::Fail(line, "unknown class " + className);
            // The form is not among its own components, so its name is compared separately. Both
            // tests ignore case and come before the factory runs, so a duplicate is never created.
            if (FForm->FindComponent(name) != nullptr || SameText(name, FForm->Name()))
                Lexer::Fail(line, "a second component named " + name);
            // A library control created here joins the form in its constructor and takes the font
            // the form has at that moment. The form's Font lines therefore have to stand before
            // its objects to reach them.
            component = factory(FForm);
            component->SetName(name);
            if (const TForm::TField* field = FFindField(name)) {
                // A field of another class would be used as that class.
                if (!field->bind(component))
                    Lexer::Fail(line, name + " is a " + className + ", but its field is a " +
                                          ComponentClassName(*field->fieldClass));
                // Only names bound to a field are recorded; ReadDescription compares this set with
                // the fields it expects.
                FFieldsSet.insert(name);
            }
        }
        const std::string described = name + (className.empty() ? "" : ": " + className);
        for (;;) {
            // Tested first, so that a text that stops early is reported as a missing 'end' for
            // this object.
            if (FToken.kind == Token::End)
                Lexer::Fail(FToken.line, "object " + described + " has no 'end'");
            if (FToken.kind == Token::Identifier && SameText(FToken.text, "end")) {
                Advance();
                return;
            }
            if (IsObjectKeyword(FToken)) {
                ReadObject(false);
                continue;
            }
            // Kept because ReadValue moves on to the token after the value, which is usually on a
            // later line.
            const int propertyLine = FToken.line;
            const std::string property = ExpectIdentifier("a property name or 'end'");
            ExpectSymbol('=');
            const TPropertyValue value = ReadValue();
            Apply(component, described, property, value, propertyLine);
        }
    }

    TPropertyValue ReadValue() {
        TPropertyValue value;
        switch (FToken.kind) {
        case Token::Integer:
            value.kind = TPropertyValue::Integer;
            value.integer = FToken.integer;
            Advance();
            return value;
        case Token::String:
            value.kind = TPropertyValue::String;
            value.text = FToken.text;
            Advance();
            return value;
        case Token::Identifier:
            // Decided before the value's use is known, so True and False, in any case, can never
            // be a handler's name or an enumeration value.
            if (SameText(FToken.text, "True") || SameText(FToken.text, "False")) {
                value.kind = TPropertyValue::Boolean;
                value.boolean = SameText(FToken.text, "True");
            } else {
                value.kind = TPropertyValue::Identifier;
                value.text = FToken.text;
            }
            Advance();
            return value;
        case Token::Symbol:
            if (FToken.text == "[") {
                value.kind = TPropertyValue::Set;
                Advance();
                // The empty set needs its own test, since the loop below demands a member first.
                // For the same reason [biHelp,] fails: a comma must be followed by another member.
                if (FToken.kind == Token::Symbol && FToken.text == "]") {
                    Advance();
                    return value;
                }
                for (;;) {
                    value.set.push_back(ExpectIdentifier("a set member"));
                    if (FToken.kind == Token::Symbol && FToken.text == ",") {
                        Advance();
                        continue;
                    }
                    ExpectSymbol(']');
                    return value;
                }
            }
            Lexer::Fail(FToken.line, "an unsupported value '" + FToken.text + "'");
        // Reached when the text ends right after the '='.
        case Token::End:
            break;
        }
        Lexer::Fail(FToken.line, "a value is missing");
    }

    void Apply(TComponent* component, const std::string& described, const std::string& property,
               const TPropertyValue& value, int line) {
        // An identifier is tried as an event first. Without a slot of that name it goes on to
        // SetProperty as an enumeration value, as for Position = poScreenCenter.
        if (value.kind == TPropertyValue::Identifier) {
            if (TNotifyEvent* slot = component->EventSlot(property)) {
                TNotifyEvent* handler = FFindHandler(value.text);
                if (handler == nullptr)
                    Lexer::Fail(line, "unknown handler " + value.text + " for " + described + "." +
                                          property);
                *slot = *handler;
                // The slot now holds its own copy of the handler, independent of the form's
                // registry.
                return;
            }
        }
        // False can mean an unknown name or a value that does not fit; the message covers both
        // since the component does not say which.
        if (!component->SetProperty(property, value))
            Lexer::Fail(line, "unknown property or unfit value: " + described + "." + property);
    }

    TForm* FForm;
    Lexer FLexer;
    TFindField FFindField;
    TFindHandler FFindHandler;
    Token FToken;
    std::set<std::string> FFieldsSet;
};

} // namespace

// The set is returned by value because the reader ends with this call. An error leaves as an
// exception and undoes nothing: the form keeps the properties and components it has been given so
// far.
std::set<std::string> ReadFormDescription(TForm* form, const std::string& text,
                                          TFindField findField, TFindHandler findHandler) {
    FormDescriptionReader reader(form, text, std::move(findField), std::move(findHandler));
    reader.Read();
    return reader.FieldsSet();
}

} // namespace vcl
