/*
 * Holds the texts shown for downloadable models, one record per language, and builds titles,
 * download prompts and sizes from them. Texts are picked by position: the current language chooses
 * the record and a number chooses the entry, so the records must agree in order. Inserting a text
 * in the middle means renumbering the constants and tables in ml::models, and the 16 and 17 in
 * format_size. A model id is first tried as a translation pair; when that gives an empty string,
 * the fixed id table decides. Placeholders in braces are filled by plain replacement.
 */
#include "app/speech/texts.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ml {
namespace {

// The English record is the reference; the others hold the same texts with
// the same placeholders.
constexpr std::array<ModelTexts, i18n::LANGUAGE_COUNT> TABLE{{
    {
        "On-device models",
        "Quick speech model",
        "Writes down what is said, quickly. Best for clear English.",
        "Better speech model",
        "More accurate, also for Hungarian, German and other languages.",
        "Best speech model",
        "The most accurate in every language. Takes longer.",
        "Subject finder",
        "Finds the main subject of a picture to cut it out.",
        "People finder",
        "Finds people in each frame, quickly enough for whole clips.",
        "Document assistant",
        "Summarises documents and answers questions about them, in many languages.",
        "Download the document assistant?",
        "Picture model runtime",
        "Runs the picture models. Downloaded with the first one.",
        "{n} MB",
        "{n} GB",
        "Downloaded, {size}",
        "Not downloaded, {size}",
        "Downloading {n}%",
        "Not available on this computer",
        "Download",
        "Delete",
        "Cancel",
        "Download the quick speech model?",
        "Download the better speech model?",
        "Download the best speech model?",
        "Download the subject finder?",
        "Download the people finder?",
        "Download the picture model runtime?",
        "{size}, once. It then works offline on this computer, and nothing you open leaves it.",
        "{name} is ready.",
        "The download did not finish: {reason}",
        "The file arrived damaged and was thrown away. Try again.",
        "A downloaded model was damaged on this computer and was removed. Download it again to "
        "use it.",
        "Use the graphics card",
        "Speech to text runs faster on most computers.",
        "{project}, {licence} licence",
        "Translation {from} → {to}",
        "Translates documents on this computer.",
        "Download the {from} → {to} translation model?",
        "Translation models",
        "English",
        "Hungarian",
        "Romanian",
        "German",
        "French",
        "Spanish",
        "Acknowledgements",
    },
    {
        "Modelle auf dem Gerät",
        "Schnelles Sprachmodell",
        "Schreibt schnell auf, was gesagt wird. Am besten für klares Englisch.",
        "Besseres Sprachmodell",
        "Genauer, auch für Ungarisch, Deutsch und andere Sprachen.",
        "Bestes Sprachmodell",
        "Am genauesten in jeder Sprache. Braucht länger.",
        "Motivfinder",
        "Findet das Hauptmotiv eines Bildes, um es freizustellen.",
        "Personenfinder",
        "Findet Personen in jedem Bild, schnell genug für ganze Clips.",
        "Dokumentassistent",
        "Fasst Dokumente zusammen und beantwortet Fragen dazu, in vielen Sprachen.",
        "Den Dokumentassistenten herunterladen?",
        "Laufzeit der Bildmodelle",
        "Führt die Bildmodelle aus. Wird mit dem ersten heruntergeladen.",
        "{n} MB",
        "{n} GB",
        "Heruntergeladen, {size}",
        "Nicht heruntergeladen, {size}",
        "Wird heruntergeladen: {n}%",
        "Auf diesem Computer nicht verfügbar",
        "Herunterladen",
        "Löschen",
        "Abbrechen",
        "Das schnelle Sprachmodell herunterladen?",
        "Das bessere Sprachmodell herunterladen?",
        "Das beste Sprachmodell herunterladen?",
        "Den Motivfinder herunterladen?",
        "Den Personenfinder herunterladen?",
        "Die Laufzeit der Bildmodelle herunterladen?",
        "{size}, einmalig. Danach läuft es offline auf diesem Computer, und nichts, was Sie "
        "öffnen, verlässt ihn.",
        "{name} ist bereit.",
        "Der Download wurde nicht abgeschlossen: {reason}",
        "Die Datei kam beschädigt an und wurde verworfen. Versuchen Sie es noch einmal.",
        "Ein heruntergeladenes Modell war auf diesem Computer beschädigt und wurde entfernt. "
        "Laden Sie es erneut herunter, um es zu verwenden.",
        "Grafikkarte verwenden",
        "Sprache zu Text läuft auf den meisten Computern schneller.",
        "{project}, Lizenz {licence}",
        "Übersetzung {from} → {to}",
        "Übersetzt Dokumente auf diesem Computer.",
        "Das Übersetzungsmodell {from} → {to} herunterladen?",
        "Übersetzungsmodelle",
        "Englisch",
        "Ungarisch",
        "Rumänisch",
        "Deutsch",
        "Französisch",
        "Spanisch",
        "Danksagungen",
    },
    {
        "Modèles sur l’appareil",
        "Modèle vocal rapide",
        "Écrit rapidement ce qui est dit. Idéal pour un anglais clair.",
        "Meilleur modèle vocal",
        "Plus précis, aussi pour le hongrois, l’allemand et d’autres langues.",
        "Modèle vocal le plus précis",
        "Le plus précis dans toutes les langues. Plus lent.",
        "Détecteur de sujet",
        "Trouve le sujet principal d’une image pour le détourer.",
        "Détecteur de personnes",
        "Trouve les personnes dans chaque image, assez vite pour des clips entiers.",
        "Assistant de documents",
        "Résume les documents et répond aux questions à leur sujet, en de nombreuses langues.",
        "Télécharger l’assistant de documents ?",
        "Moteur des modèles d’image",
        "Exécute les modèles d’image. Téléchargé avec le premier.",
        "{n} Mo",
        "{n} Go",
        "Téléchargé, {size}",
        "Non téléchargé, {size}",
        "Téléchargement {n} %",
        "Non disponible sur cet ordinateur",
        "Télécharger",
        "Supprimer",
        "Annuler",
        "Télécharger le modèle vocal rapide ?",
        "Télécharger le meilleur modèle vocal ?",
        "Télécharger le modèle vocal le plus précis ?",
        "Télécharger le détecteur de sujet ?",
        "Télécharger le détecteur de personnes ?",
        "Télécharger le moteur des modèles d’image ?",
        "{size}, une seule fois. Il fonctionne ensuite hors ligne sur cet ordinateur, et rien de "
        "ce que vous ouvrez n’en sort.",
        "{name} est prêt.",
        "Le téléchargement n’a pas abouti : {reason}",
        "Le fichier est arrivé endommagé et a été supprimé. Réessayez.",
        "Un modèle téléchargé était endommagé sur cet ordinateur et a été supprimé. "
        "Téléchargez-le à nouveau pour l’utiliser.",
        "Utiliser la carte graphique",
        "La transcription est plus rapide sur la plupart des ordinateurs.",
        "{project}, licence {licence}",
        "Traduction {from} → {to}",
        "Traduit des documents sur cet ordinateur.",
        "Télécharger le modèle de traduction {from} → {to} ?",
        "Modèles de traduction",
        "anglais",
        "hongrois",
        "roumain",
        "allemand",
        "français",
        "espagnol",
        "Remerciements",
    },
    {
        "Modelos en el equipo",
        "Modelo de voz rápido",
        "Escribe rápidamente lo que se dice. Ideal para inglés claro.",
        "Modelo de voz mejor",
        "Más preciso, también para húngaro, alemán y otros idiomas.",
        "Mejor modelo de voz",
        "El más preciso en todos los idiomas. Tarda más.",
        "Buscador de sujetos",
        "Encuentra el sujeto principal de una imagen para recortarlo.",
        "Buscador de personas",
        "Encuentra personas en cada fotograma, lo bastante rápido para clips enteros.",
        "Asistente de documentos",
        "Resume documentos y responde preguntas sobre ellos, en muchos idiomas.",
        "¿Descargar el asistente de documentos?",
        "Motor de modelos de imagen",
        "Ejecuta los modelos de imagen. Se descarga con el primero.",
        "{n} MB",
        "{n} GB",
        "Descargado, {size}",
        "No descargado, {size}",
        "Descargando {n} %",
        "No disponible en este equipo",
        "Descargar",
        "Eliminar",
        "Cancelar",
        "¿Descargar el modelo de voz rápido?",
        "¿Descargar el modelo de voz mejor?",
        "¿Descargar el mejor modelo de voz?",
        "¿Descargar el buscador de sujetos?",
        "¿Descargar el buscador de personas?",
        "¿Descargar el motor de modelos de imagen?",
        "{size}, una sola vez. Después funciona sin conexión en este equipo y nada de lo que "
        "abra sale de él.",
        "{name} está listo.",
        "La descarga no terminó: {reason}",
        "El archivo llegó dañado y se descartó. Inténtelo de nuevo.",
        "Un modelo descargado estaba dañado en este equipo y se eliminó. Descárguelo de nuevo "
        "para usarlo.",
        "Usar la tarjeta gráfica",
        "La voz a texto va más rápido en la mayoría de los equipos.",
        "{project}, licencia {licence}",
        "Traducción {from} → {to}",
        "Traduce documentos en este equipo.",
        "¿Descargar el modelo de traducción {from} → {to}?",
        "Modelos de traducción",
        "inglés",
        "húngaro",
        "rumano",
        "alemán",
        "francés",
        "español",
        "Agradecimientos",
    },
    {
        "Eszközön futó modellek",
        "Gyors beszédmodell",
        "Gyorsan leírja, ami elhangzik. Tiszta angol beszédhez a legjobb.",
        "Jobb beszédmodell",
        "Pontosabb, magyarul, németül és más nyelveken is.",
        "Legjobb beszédmodell",
        "Minden nyelven a legpontosabb. Tovább tart.",
        "Témakereső",
        "Megtalálja a kép fő témáját, hogy kivághassa.",
        "Emberkereső",
        "Minden képkockán megtalálja az embereket, egész klipekhez is elég gyorsan.",
        "Dokumentumsegéd",
        "Összefoglalja a dokumentumokat és válaszol a róluk szóló kérdésekre, sok nyelven.",
        "Letölti a dokumentumsegédet?",
        "Képmodellek futtatója",
        "Futtatja a képmodelleket. Az elsővel együtt töltődik le.",
        "{n} MB",
        "{n} GB",
        "Letöltve, {size}",
        "Nincs letöltve, {size}",
        "Letöltés: {n}%",
        "Ezen a számítógépen nem érhető el",
        "Letöltés",
        "Törlés",
        "Mégse",
        "Letölti a gyors beszédmodellt?",
        "Letölti a jobb beszédmodellt?",
        "Letölti a legjobb beszédmodellt?",
        "Letölti a témakeresőt?",
        "Letölti az emberkeresőt?",
        "Letölti a képmodellek futtatóját?",
        "{size}, egyszer. Utána a számítógépen internet nélkül működik, és semmi sem hagyja el, "
        "amit megnyit.",
        "{name} használatra kész.",
        "A letöltés nem fejeződött be: {reason}",
        "A fájl sérülten érkezett, ezért törölve lett. Próbálja újra.",
        "Egy letöltött modell megsérült ezen a számítógépen, ezért eltávolítottuk. Töltse le "
        "újra a használatához.",
        "A videokártya használata",
        "A beszéd szöveggé alakítása a legtöbb gépen így gyorsabb.",
        "{project}, {licence} licenc",
        "Fordítás: {from} → {to}",
        "Dokumentumokat fordít ezen a számítógépen.",
        "Letölti a(z) {from} → {to} fordítómodellt?",
        "Fordítómodellek",
        "angol",
        "magyar",
        "román",
        "német",
        "francia",
        "spanyol",
        "Köszönetnyilvánítás",
    },
    {
        "Modely v zariadení",
        "Rýchly model reči",
        "Rýchlo zapíše, čo sa hovorí. Najlepší pre zreteľnú angličtinu.",
        "Lepší model reči",
        "Presnejší, aj pre maďarčinu, nemčinu a ďalšie jazyky.",
        "Najlepší model reči",
        "Najpresnejší v každom jazyku. Trvá dlhšie.",
        "Hľadač objektu",
        "Nájde hlavný objekt obrázka, aby sa dal vystrihnúť.",
        "Hľadač ľudí",
        "Nájde ľudí v každom zábere, dosť rýchlo aj pre celé klipy.",
        "Asistent dokumentov",
        "Zhrnie dokumenty a odpovedá na otázky o nich, v mnohých jazykoch.",
        "Stiahnuť asistenta dokumentov?",
        "Prostredie obrazových modelov",
        "Spúšťa obrazové modely. Stiahne sa s prvým z nich.",
        "{n} MB",
        "{n} GB",
        "Stiahnuté, {size}",
        "Nestiahnuté, {size}",
        "Sťahuje sa {n} %",
        "Na tomto počítači nie je k dispozícii",
        "Stiahnuť",
        "Odstrániť",
        "Zrušiť",
        "Stiahnuť rýchly model reči?",
        "Stiahnuť lepší model reči?",
        "Stiahnuť najlepší model reči?",
        "Stiahnuť hľadač objektu?",
        "Stiahnuť hľadač ľudí?",
        "Stiahnuť prostredie obrazových modelov?",
        "{size}, raz. Potom funguje offline na tomto počítači a nič, čo otvoríte, ho neopustí.",
        "{name} je pripravený.",
        "Sťahovanie sa nedokončilo: {reason}",
        "Súbor prišiel poškodený a bol zahodený. Skúste to znova.",
        "Stiahnutý model bol na tomto počítači poškodený a bol odstránený. Ak ho chcete "
        "používať, stiahnite ho znova.",
        "Používať grafickú kartu",
        "Prevod reči na text je na väčšine počítačov rýchlejší.",
        "{project}, licencia {licence}",
        "Preklad {from} → {to}",
        "Prekladá dokumenty na tomto počítači.",
        "Stiahnuť model prekladu {from} → {to}?",
        "Modely prekladu",
        "angličtina",
        "maďarčina",
        "rumunčina",
        "nemčina",
        "francúzština",
        "španielčina",
        "Poďakovanie",
    },
    {
        "Modele pe dispozitiv",
        "Model de vorbire rapid",
        "Scrie repede ce se spune. Cel mai bun pentru engleză clară.",
        "Model de vorbire mai bun",
        "Mai precis, și pentru maghiară, germană și alte limbi.",
        "Cel mai bun model de vorbire",
        "Cel mai precis în orice limbă. Durează mai mult.",
        "Găsitor de subiect",
        "Găsește subiectul principal al unei imagini pentru a-l decupa.",
        "Găsitor de persoane",
        "Găsește persoanele din fiecare cadru, destul de repede pentru clipuri întregi.",
        "Asistent pentru documente",
        "Rezumă documente și răspunde la întrebări despre ele, în multe limbi.",
        "Descărcați asistentul pentru documente?",
        "Motorul modelelor de imagine",
        "Rulează modelele de imagine. Se descarcă odată cu primul.",
        "{n} MB",
        "{n} GB",
        "Descărcat, {size}",
        "Nedescărcat, {size}",
        "Se descarcă {n}%",
        "Indisponibil pe acest computer",
        "Descărcare",
        "Ștergere",
        "Anulare",
        "Descărcați modelul de vorbire rapid?",
        "Descărcați modelul de vorbire mai bun?",
        "Descărcați cel mai bun model de vorbire?",
        "Descărcați găsitorul de subiect?",
        "Descărcați găsitorul de persoane?",
        "Descărcați motorul modelelor de imagine?",
        "{size}, o singură dată. Apoi funcționează offline pe acest computer și nimic din ce "
        "deschideți nu pleacă de pe el.",
        "{name} este gata.",
        "Descărcarea nu s-a terminat: {reason}",
        "Fișierul a sosit deteriorat și a fost aruncat. Încercați din nou.",
        "Un model descărcat era deteriorat pe acest computer și a fost eliminat. Descărcați-l "
        "din nou pentru a-l folosi.",
        "Folosește placa grafică",
        "Transcrierea vorbirii este mai rapidă pe majoritatea computerelor.",
        "{project}, licență {licence}",
        "Traducere {from} → {to}",
        "Traduce documente pe acest computer.",
        "Descărcați modelul de traducere {from} → {to}?",
        "Modele de traducere",
        "engleză",
        "maghiară",
        "română",
        "germană",
        "franceză",
        "spaniolă",
        "Mulțumiri",
    },
}};

}  // namespace

// The enum value is the index, so the records in TABLE must stand in the order of i18n::Language.
// The result refers to the static table and stays valid for the whole run.
const ModelTexts& model_texts(i18n::Language language) {
    // The remainder keeps the index inside TABLE: a value equal to LANGUAGE_COUNT wraps round to
    // the first record instead of reading past the last.
    return TABLE[static_cast<std::size_t>(language) % i18n::LANGUAGE_COUNT];
}

// Asks for the current language on each call. After a language change the next text fetched is in
// the new language, while strings built earlier keep the old one.
std::string_view model_text(std::size_t number) {
    // Positions count from 0, and the records above run from 0 to 49: 0 is "On-device models" in
    // English, 16 is "{n} MB" and 49 is "Acknowledgements".
    return model_texts(i18n::language::current()).at(number);
}

}  // namespace ml

namespace ml::models {
namespace {

// Ties a model id to positions in a language record, not to the strings themselves, so one row
// serves every language.
struct IdTexts {
    std::string_view id;
    std::size_t title;
    std::size_t description;
    // Kept as a field of its own because it does not follow from the title's position: speech-base
    // has its title at 1 and its prompt at 25, while the assistant's prompt, 13, comes right after
    // its description.
    std::size_t prompt;
};

// By exact id; any other id takes OTHER_ID.
constexpr std::array<IdTexts, 6> ID_TEXTS{{
    {"speech-base", 1, 2, 25},
    {"speech-small", 3, 4, 26},
    {"speech-best", 5, 6, 27},
    {"subject", 7, 8, 28},
    {"people", 9, 10, 29},
    {"assistant", 11, 12, 13},
}};
// Positions of the picture model runtime's title, description and prompt. The empty id is not
// compared with anything, since the search runs over ID_TEXTS alone.
constexpr IdTexts OTHER_ID{"", 14, 15, 30};
// This text and the prompt at 41 hold {from} and {to} and must go through translation_title. The
// description at 40 has no placeholder and is used as it stands.
constexpr std::size_t TRANSLATION_TITLE = 39;
constexpr std::size_t TRANSLATION_DESCRIPTION = 40;
constexpr std::size_t TRANSLATION_PROMPT = 41;

// Maps a language code to the position of its name, which is then read in the current language:
// "de" leads to 46, which is "German" in the English record and "Deutsch" in the German one. A new
// language needs a row here and a name in every record.
constexpr std::array<std::pair<std::string_view, std::size_t>, 5> LANGUAGE_NAMES{{
    {"hu", 44},
    {"ro", 45},
    {"de", 46},
    {"fr", 47},
    {"es", 48},
}};
// Not a row in the list because it doubles as the fallback: "en" and any code the list lacks both
// end here.
constexpr std::size_t ENGLISH_NAME = 43;

// Compares whole ids, so "speech-base" finds its row but "speech-base-2" would take OTHER_ID. It
// always returns a row, so callers have no missing case to handle, and the reference points to
// constant data.
const IdTexts& texts_of(std::string_view id) {
    for (const IdTexts& entry : ID_TEXTS) {
        if (entry.id == id) {
            return entry;
        }
    }
    return OTHER_ID;
}

// Takes the text by value and edits that copy. The key must not be empty: an empty key is found at
// every position and the loop would not end. The keys used here all carry braces, so they have at
// least two characters.
std::string replace_all(std::string text, std::string_view key, std::string_view value) {
    // Each search goes on behind the inserted value, not at its start. A value that contains the
    // key itself is therefore not expanded again, and the loop ends.
    for (auto at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
    return text;
}

}  // namespace

// The caller gives the key without braces: filling "{name} is ready." with the key "name" and the
// value "Subject finder" gives "Subject finder is ready." A key that does not occur leaves the
// text unchanged.
std::string fill(std::string_view text, std::string_view key, std::string_view value) {
    // In a fmt pattern a doubled brace prints one brace, so the outer pairs stay as characters and
    // the inner pair takes the key: "size" becomes "{size}".
    return replace_all(std::string(text), fmt::format("{{{}}}", key), value);
}

// Gives the name in the language of the interface, not in the language the code stands for. Codes
// are matched exactly and in lower case, so "DE" is not found and comes out as English.
std::string language_name(std::string_view code) {
    for (const auto& [known, number] : LANGUAGE_NAMES) {
        if (known == code) {
            return std::string(ml::model_text(number));
        }
    }
    return std::string(ml::model_text(ENGLISH_NAME));
}

// Fills a title or prompt template for ids of the form translate-from-to. An empty string means
// that the id is not of this form, and both callers test for exactly that, so the template must
// not be empty itself.
std::string translation_title(std::string_view id, std::string_view template_text) {
    constexpr std::string_view PREFIX = "translate-";
    if (!id.starts_with(PREFIX)) {
        return {};
    }
    const std::string_view rest = id.substr(PREFIX.size());
    // The first dash parts the two codes: "translate-en-hu" leaves "en-hu", which splits into "en"
    // and "hu". With no second dash, as in "translate-en", there is no pair and the id counts as
    // an ordinary one.
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) {
        return {};
    }
    // Both places are filled by name and not by order, so a translated template may put {to}
    // before {from}. For "translate-en-hu" the English title becomes "Translation English →
    // Hungarian".
    std::string text =
        replace_all(std::string(template_text), "{from}", language_name(rest.substr(0, dash)));
    return replace_all(std::move(text), "{to}", language_name(rest.substr(dash + 1)));
}

// Returns the title first and the description second, both as copies in the current language.
// Translation ids have to be tried first: they have no row in ID_TEXTS and would otherwise get the
// picture runtime's texts.
std::pair<std::string, std::string> model_title(std::string_view id) {
    std::string translated = translation_title(id, ml::model_text(TRANSLATION_TITLE));
    if (!translated.empty()) {
        // The description is the same for every language pair; only the title names the two
        // languages.
        return {std::move(translated), std::string(ml::model_text(TRANSLATION_DESCRIPTION))};
    }
    // Reached by ids without a translation pair, including a malformed one such as "translate-en",
    // which then takes the texts of OTHER_ID.
    const IdTexts& texts = texts_of(id);
    return {std::string(ml::model_text(texts.title)),
            std::string(ml::model_text(texts.description))};
}

// Takes the same two steps as model_title, but with the question templates, so an id is sorted the
// same way in the list and in the prompt. "speech-small" gives "Download the better speech model?"
// in English.
std::string prompt_title(std::string_view id) {
    std::string translated = translation_title(id, ml::model_text(TRANSLATION_PROMPT));
    if (!translated.empty()) {
        return translated;
    }
    return std::string(ml::model_text(texts_of(id).prompt));
}

// Uses decimal units, with a million bytes to the megabyte and a thousand million to the gigabyte.
// The unit itself comes from the language record, which is why French shows "Mo" and "Go".
std::string format_size(std::uint64_t bytes) {
    constexpr std::uint64_t MILLION = 1'000'000;
    // The choice of unit looks at the exact byte count and not at the rounded one, so 999,999,999
    // bytes still show as "1000 MB" and one byte more as "1.0 GB".
    if (bytes <= 999'999'999) {
        // Whole megabytes, halves away from zero, at least 1.
        const std::uint64_t megabytes = std::max<std::uint64_t>((bytes + MILLION / 2) / MILLION, 1);
        return replace_all(std::string(ml::model_text(16)), "{n}", fmt::format("{}", megabytes));
    }
    // One decimal, nearest with ties to even: done on whole tenths so that
    // no binary fraction decides a tie.
    const std::uint64_t hundred_million = 100'000'000;
    // A tenth of a gigabyte is a hundred million bytes: 1,250,000,000 bytes are 12 tenths with a
    // rest of 50,000,000.
    std::uint64_t tenths = bytes / hundred_million;
    const std::uint64_t rest = bytes % hundred_million;
    // More than half goes up, and an exact half goes up only from an odd count. So 1,250,000,000
    // bytes stay at 12 tenths and show as 1.2, while 1,350,000,000 go from 13 to 14 and show as
    // 1.4.
    if (rest > hundred_million / 2 || (rest == hundred_million / 2 && tenths % 2 == 1)) {
        ++tenths;
    }
    // Splitting after the rounding lets a carry reach the whole part: 1,950,000,000 bytes go from
    // 19 to 20 tenths and show as "2.0". The decimal is written even when it is 0.
    std::string number = fmt::format("{}.{}", tenths / 10, tenths % 10);
    // The other languages in the table write a decimal comma, so 1.4 becomes "1,4". The number
    // holds no other point, as thousands are not grouped. A new language that uses a point would
    // need an exception here.
    if (i18n::language::current() != i18n::Language::English) {
        std::ranges::replace(number, '.', ',');
    }
    return replace_all(std::string(ml::model_text(17)), "{n}", number);
}

}  // namespace ml::models
