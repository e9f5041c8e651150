#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::test {

// Windows-1251 bytes of a UTF-8 text written in Russian letters, blanks and ASCII.
inline std::string Cp1251(std::string_view utf8) {
    std::string out;
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        const auto c = static_cast<unsigned char>(utf8[k]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++k]) & 0x3Fu);
        if (code >= 0x410 && code <= 0x44F) {
            out += static_cast<char>(0xC0 + (code - 0x410));
        } else {
            out += static_cast<char>(code == 0x401 ? 0xA8 : 0xB8);  // Ё, ё
        }
    }
    return out;
}

// Texts shaped like real to-do notes: a first word from a few shared ones ("Купить",
// "Позвонить", "Call", ...), then words of a Russian and English vocabulary, both drawn with
// Zipf-like frequencies, 20 to 80 bytes in all. Many notes thus share their first words, and
// some are equal.
class WordNotes {
public:
    explicit WordNotes(unsigned seed) : rng_(seed) {
        for (const char* w : {"Купить", "Позвонить", "Написать", "Сделать", "Забрать", "Оплатить",
                              "Проверить", "Отправить"}) {
            firsts_.push_back(Cp1251(w));
        }
        for (const char* w : {"Call", "Buy", "Send", "Fix", "Email", "Check", "Book", "Pay"}) {
            firsts_.push_back(w);
        }
        for (const char* w :
             {"молоко",  "хлеб",     "маме",      "врачу",   "отчёт",      "письмо",   "счёт",
              "за",      "квартиру", "в",         "на",      "завтра",     "сегодня",  "до",
              "пятницы", "подарок",  "билеты",    "машину",  "документы",  "Ивану",    "Петровичу",
              "встречу", "ремонт",   "лекарства", "и",       "продукты",   "интернет", "налог",
              "посылку", "справку",  "ключи",     "шины",    "масло",      "сыр",      "яблоки",
              "офис",    "банк",     "почту",     "договор", "презентацию"}) {
            words_.push_back(Cp1251(w));
        }
        for (const char* w :
             {"mom",     "the",      "report",  "invoice", "car",   "to",    "for",
              "bank",    "tomorrow", "dentist", "tickets", "milk",  "bread", "office",
              "meeting", "John",     "about",   "project", "tax",   "rent",  "insurance",
              "flowers", "Monday",   "plumber", "client",  "budget"}) {
            words_.push_back(w);
        }
    }

    std::string Next() {
        const std::size_t length = 20 + rng_() % 61;
        std::string text = firsts_[Zipf(firsts_.size())];
        while (text.size() < length) {
            text += ' ';
            text += words_[Zipf(words_.size())];
        }
        // Cut at the length, but never into a blank at the end.
        text.resize(length);
        while (text.back() == ' ') text.pop_back();
        return text;
    }

    std::mt19937& Random() { return rng_; }

private:
    // Rank r of n with a weight of about 1/(r+1): e to a uniform power, cut to whole ranks.
    std::size_t Zipf(std::size_t n) {
        const double top = std::log(static_cast<double>(n) + 1);
        const double x = std::exp(std::uniform_real_distribution<double>(0, top)(rng_));
        return std::min(static_cast<std::size_t>(x) - 1, n - 1);
    }

    std::mt19937 rng_;
    std::vector<std::string> firsts_;
    std::vector<std::string> words_;
};

}  // namespace tarvik::test
