#pragma once

// Where the screens draw their texts, in canvas units: the scenes draw from here, and the texts
// test checks from here that every line fits the canvas where it is drawn. The hello line, which
// crawls across the canvas on purpose, keeps its own numbers.

// A text's character size and the canvas position of its first line's top left. A scene that
// places one character per cell moves `pitch` units per character, whatever the glyph's width;
// a text drawn whole has pitch 0 and moves by each glyph's own advance.
struct TextPlace {
    unsigned size;
    float x, y;
    float pitch;
};

inline constexpr float cellPitch = 20.0f;  // canvas units between the cells of a typed line
inline constexpr float drawnWhole = 0.0f;

// Prompt: the question and its two answers, drawn whole at one size.
inline constexpr TextPlace promptQuestionPlace{40, 250.0f, 100.0f, drawnWhole};
inline constexpr TextPlace promptYesPlace{40, 300.0f, 300.0f, drawnWhole};
inline constexpr TextPlace promptNoPlace{40, 300.0f, 350.0f, drawnWhole};
// Word reveal: the question word; the answer, at its resting row until the main track plays.
inline constexpr TextPlace questionPlace{30, 100.0f, 200.0f, cellPitch};
inline constexpr TextPlace answerPlace{30, 630.0f, 260.0f, drawnWhole};
// Refusal words: bar 0's word; each later bar's word a row lower.
inline constexpr TextPlace refusalPlace{30, 100.0f, 300.0f, cellPitch};
inline constexpr float refusalRowStep = 20.0f;
// Event title: the name, and the date two and a half cells after the name's last letter.
inline constexpr TextPlace namePlace{30, 100.0f, 400.0f, cellPitch};
inline constexpr TextPlace datePlace{30, 250.0f, 400.0f, cellPitch};
// Greetings: the heading and the block of handles.
inline constexpr TextPlace greetingsHeadingPlace{40, 250.0f, 100.0f, drawnWhole};
inline constexpr TextPlace greetingsPlace{20, 50.0f, 200.0f, drawnWhole};
// Information screen: the heading, the information with its countdown, the credit line.
inline constexpr TextPlace infoHeadingPlace{40, 210.0f, 100.0f, drawnWhole};
inline constexpr TextPlace infoPlace{18, 50.0f, 200.0f, drawnWhole};
inline constexpr TextPlace creditPlace{14, 230.0f, 580.0f, drawnWhole};
