#pragma once
// The enumerations every part of the game shares: characters, gadgets ("tools"),
// side-character power-ups, card kinds and run states. Stored and sent as their
// integer values.
// Also the shared numbering of areas and cards.

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

enum class ListCharacterEnum : std::int32_t { Takumo = 0, Koruma = 1, Merisa = 2, Bronto = 3, Fizzel = 4, Pirika = 5 };

// Gadget ids 1..26; per-gadget lists are indexed by gadget id - 1.
enum class ListToolsEnum : std::int32_t {
    None = 0,
    WarpGate = 1,
    GrowBeam = 2,
    ClockBeam = 3,
    ShadowKit = 4,
    SteamSuit = 5,
    BandBox = 6,
    EndlessRope = 7,
    HeliCap = 8,
    GrabSack = 9,
    PillowMitt = 10,
    TinyBeam = 11,
    UndoWheel = 12,
    TwinDrop = 13,
    CopyPane = 14,
    SparkBlade = 15,
    MightMitt = 16,
    BreezeBox = 17,
    BlastTube = 18,
    PathSprite = 19,
    CallLedger = 20,
    DigClaws = 21,
    PauseTap = 22,
    TitanBot = 23,
    LongReach = 24,
    FlipCape = 25,
    MedPack = 26,
    SPEEDUPSPECIAL = 27,
};

enum class ListPowerupEnum : std::int32_t {
    None = 0,
    Lulabel = 1,
    MamaTakumo = 2,
    PapaTakumo = 3,
    MamaMerisa = 4,
    MamaBronto = 5,
    MamaFizzel = 6,
    Teacher = 7,
    Grumbold = 8,
    Nexley = 9,
    Smartello = 10,
};

// 0 character cards, 1 gadget cards, 2 side-character and collectable cards.
enum class CardType : std::int32_t { Karakter = 0, Tools = 1, Other = 2 };

// The state of a run, owned by the run manager and announced on the bus.
enum class MainGameState : std::int32_t {
    Intro = 0,        // intro timeline or tutorial; world stopped
    GameStart = 1,    // normal running
    StartToFly = 2,   // take-off sequence; world stopped
    StartToDown = 3,  // landing sequence; world stopped
    FlyMode = 4,      // flying
    Pause = 5,        // pause button or three-gadget choice
    GameEnd = 6,      // health gone; result being prepared
};

inline constexpr int kCharacterCount = 6;
inline constexpr int kPowerupCount = 10;
inline constexpr int kGadgetCount = 26;
inline constexpr int kAreaCount = 3;  // 0 Prehistoric Era, 1 Future Era, 2 Now Era

// Card numbers 0..199: characters 0..119 (20 each), gadgets 120..171 (two each:
// even = normal edition, odd = special edition), others 172..199.
inline constexpr int kCardCount = 200;
inline constexpr int kCharacterCardCount = 120;
inline constexpr int kCardsPerCharacter = 20;
inline constexpr int kFirstGadgetCard = 120;
inline constexpr int kGadgetCardCount = 52;
inline constexpr int kFirstOtherCard = 172;
inline constexpr int kOtherCardCount = 28;

// The upper-case display name of a character ("TAKUMO" ... "PIRIKA"); empty for a
// value outside the enumeration.
inline std::string_view characterDisplayName(ListCharacterEnum c) {
    switch (c) {
        case ListCharacterEnum::Takumo: return "TAKUMO";
        case ListCharacterEnum::Koruma: return "KORUMA";
        case ListCharacterEnum::Merisa: return "MERISA";
        case ListCharacterEnum::Bronto: return "BRONTO";
        case ListCharacterEnum::Fizzel: return "FIZZEL";
        case ListCharacterEnum::Pirika: return "PIRIKA";
    }
    return {};
}

// Content key of the character's downloadable model: "M_" + display name.
inline std::string characterModelKey(ListCharacterEnum c) { return "M_" + std::string(characterDisplayName(c)); }

}  // namespace game
