/*
 * Builds the JSON schemas of the tools' arguments and the static table that McpServer::tools
 * returns. schemaProperty and makeInputSchema assemble juce::var objects through their
 * DynamicObject, and each builder in the anonymous namespace calls them. The table holds the
 * builder functions themselves, not their results, so a fresh schema is made each time one is
 * called. Every tool's schema starts with the optional "instanz" property, except the one for
 * "instanzen", which is built by hand.
 */
#include "bridge/program/McpReplies.h"
#include "bridge/program/McpServer.h"
#include "bridge/program/ToolSchemas.h"

// The eleven tools an MCP client sees. Their names, descriptions and schemas are what the language
// model reads to decide what to call, so every word here is part of the interface.
namespace bridge
{
    // Each call makes a new object, so a caller may add members to the result without touching any
    // other schema, as changeSettingsSchema does when it adds "items".
    juce::var schemaProperty (const juce::String& type, const juce::String& description)
    {
        auto property = makeObject();
        property.getDynamicObject()->setProperty ("type", type);
        property.getDynamicObject()->setProperty ("description", description);
        return property;
    }

    juce::var makeInputSchema (const std::vector<std::pair<juce::String, juce::var>>& properties,
                               const juce::StringArray& required)
    {
        auto propertyObject = makeObject();
        // Set before the tool's own properties because a DynamicObject keeps the order of
        // insertion; this is what puts "instanz" first in the written JSON.
        propertyObject.getDynamicObject()->setProperty (
            "instanz", schemaProperty ("string", "Instanz-ID oder Teil des Spurnamens. Weglassen, wenn nur eine Instanz laeuft."));

        // A name that is already present, "instanz" included, has its value replaced where it
        // stands rather than gaining a second member.
        for (const auto& [name, schema] : properties)
            propertyObject.getDynamicObject()->setProperty (name, schema);

        auto schema = makeObject();
        schema.getDynamicObject()->setProperty ("type", "object");
        schema.getDynamicObject()->setProperty ("properties", propertyObject);

        // An empty list leaves "required" out altogether instead of writing an empty array, so
        // noArguments yields only the "instanz" property and no "required" member.
        if (! required.isEmpty())
        {
            juce::Array<juce::var> names;

            for (const auto& name : required)
                names.add (name);

            schema.getDynamicObject()->setProperty ("required", names);
        }

        return schema;
    }

    namespace
    {
        juce::var noArguments()
        {
            return makeInputSchema ({}, {});
        }

        // Built without makeInputSchema, so this schema has no "instanz" property: an empty
        // "properties" object and no "required".
        juce::var instancesSchema()
        {
            auto schema = makeObject();
            schema.getDynamicObject()->setProperty ("type", "object");
            schema.getDynamicObject()->setProperty ("properties", makeObject());
            return schema;
        }

        juce::var readSettingsSchema()
        {
            return makeInputSchema ({ { "modul", schemaProperty ("string", "global, eq, match, bal, dyn, bass, imp, exc, img, max oder der Modulname") },
                                      { "alle", schemaProperty ("boolean", "Auch unbenutzte EQ-Baender und abgeschaltete Mehrband-Baender zeigen") } },
                                    {});
        }

        // "aenderungen" is an array of change objects, and "reihenfolge" is an array of module
        // names; of the three top-level arguments, only "begruendung" is required.
        juce::var changeSettingsSchema()
        {
            auto changeProperties = makeObject();
            changeProperties.getDynamicObject()->setProperty ("id", schemaProperty ("string", "Parameter-ID, z. B. eq_b2_gain"));
            changeProperties.getDynamicObject()->setProperty ("wert", schemaProperty ("number", "Neuer Wert in Einheiten des Parameters"));
            changeProperties.getDynamicObject()->setProperty ("text", schemaProperty ("string", "Alternativ der Wert als Text, z. B. 'Druckvoll'"));

            auto change = makeObject();
            change.getDynamicObject()->setProperty ("type", "object");
            change.getDynamicObject()->setProperty ("properties", changeProperties);
            // Inside each change only "id" is required; "wert" and "text" are both left optional
            // by the schema.
            change.getDynamicObject()->setProperty ("required", juce::Array<juce::var> { "id" });

            auto changes = makeObject();
            changes.getDynamicObject()->setProperty ("type", "array");
            changes.getDynamicObject()->setProperty ("items", change);

            auto moduleName = makeObject();
            moduleName.getDynamicObject()->setProperty ("type", "string");

            // schemaProperty supplies the type and the description; "items" is added afterwards so
            // that each element is typed as a string.
            auto order = schemaProperty ("array", "Optional: Module in gewuenschter Reihenfolge (die genannten tauschen ihre Plaetze)");
            order.getDynamicObject()->setProperty ("items", moduleName);

            // After "instanz" the properties appear in this order; since only "begruendung" is
            // required, a call may send values, a new order, or both.
            return makeInputSchema ({ { "aenderungen", changes },
                                      { "reihenfolge", order },
                                      { "begruendung", schemaProperty ("string", "Kurz und verstaendlich, warum - wird dem Nutzer im Plugin angezeigt") } },
                                    { "begruendung" });
        }

        juce::var proposalStatusSchema()
        {
            return makeInputSchema ({ { "vorschlag", schemaProperty ("integer", "Nummer des Vorschlags; weglassen fuer die letzten acht") } }, {});
        }

        juce::var startAssistantSchema()
        {
            // All four arguments are optional. The allowed choices appear only in the description
            // texts, not as enums, so the schema itself accepts any string.
            return makeInputSchema ({ { "lautheit", schemaProperty ("string", "Streaming (-14 LUFS), Ausgewogen (-11 LUFS), Laut (-9 LUFS), Sehr laut (-7 LUFS) oder Wie Referenz") },
                                      { "klangziel", schemaProperty ("string", "Ausgewogen, Warm, Hell & modern, Elektronisch, Hip-Hop, Rock, Akustik & Klassik oder Wie Referenz") },
                                      { "intensitaet", schemaProperty ("number", "0 bis 100 Prozent") },
                                      { "begruendung", schemaProperty ("string", "Warum - wird dem Nutzer angezeigt") } },
                                    {});
        }

        juce::var saveSnapshotSchema()
        {
            return makeInputSchema ({ { "name", schemaProperty ("string", "Name") } }, { "name" });
        }

        juce::var loadSnapshotSchema()
        {
            // Only "name" is required; "begruendung" may be left out.
            return makeInputSchema ({ { "name", schemaProperty ("string", "Name") },
                                      { "begruendung", schemaProperty ("string", "Warum") } },
                                    { "name" });
        }

        juce::var loadReferenceSchema()
        {
            return makeInputSchema ({ { "pfad", schemaProperty ("string", "Absoluter Dateipfad") } }, { "pfad" });
        }
    } // namespace

    // A function-local static: it is built on the first call and shared by every later one, and
    // C++ makes that first initialisation thread-safe.
    const std::vector<McpServer::Tool>& McpServer::tools()
    {
        // Each entry holds the tool name, a second name (empty only for "instanzen" and shortened
        // for three tools), the description the model reads, the schema builder and a flag that is
        // true for five of the eleven.
        static const std::vector<Tool> table {
            { "instanzen", "",
              "Listet die laufenden Glanzwerk-Instanzen mit eingeschalteter KI-Bruecke (ID, Spurname, Kette).",
              instancesSchema, true },
            { "analyse", "analyse",
              "Aktuelle Messwerte am Ausgang: Lautheit (integriert/kurzzeit/momentan, LRA, True Peak, PLR), Crest, Korrelation, "
              "Gain-Reduktion von Maximizer und Dynamik, Oktav- und Terzspektrum gegen das Klangziel, Stereobreite je Bereich, Referenz.",
              noArguments, true },
            { "einstellungen_lesen", "einstellungen",
              "Liest Module und Parameter (ID, Wert, Text, Bereich, Optionen). Ohne 'modul' alle Module in Kettenreihenfolge.",
              readSettingsSchema, true },
            { "einstellungen_aendern", "aendern",
              "Aendert Parameter und/oder die Reihenfolge der Kette. Landet normalerweise als Vorschlag im Plugin, den der Nutzer "
              "bestaetigt. Werte in den Einheiten aus einstellungen_lesen (dB, Hz, %, Auswahl als Index, Schalter 0/1). Module "
              "schaltet man ueber <schluessel>_on (z. B. dyn_on = 1).",
              changeSettingsSchema, false },
            { "vorschlag_status", "vorschlag",
              "Status der eigenen Vorschlaege (wartet, uebernommen, verworfen).",
              proposalStatusSchema, true },
            { "assistent_starten", "assistent_starten",
              "Startet den eingebauten Mastering-Assistenten (als Vorschlag). Er hoert 15 s Musik zu, stellt alle Module neu ein "
              "und gleicht die Lautheit fein ab. Ueberschreibt die bisherigen Moduleinstellungen.",
              startAssistantSchema, false },
            { "assistent_status", "assistent_status",
              "Zustand und Bericht des Mastering-Assistenten.",
              noArguments, true },
            { "schnappschuss_speichern", "schnappschuss_speichern",
              "Merkt sich alle Einstellungen unter einem Namen (fuer Vergleiche, nur bis das Plugin geschlossen wird).",
              saveSnapshotSchema, false },
            { "schnappschuss_laden", "schnappschuss_laden",
              "Stellt einen gemerkten Schnappschuss wieder her (als Vorschlag).",
              loadSnapshotSchema, false },
            { "referenz_laden", "referenz_laden",
              "Laedt einen Referenzsong (absoluter Pfad, WAV/AIFF/FLAC/MP3/OGG) fuer Match-EQ und das Klangziel 'Wie Referenz'.",
              loadReferenceSchema, false },
            { "messung_zuruecksetzen", "messung_zuruecksetzen",
              "Beginnt integrierte Lautheit, LRA und True-Peak-Maximum neu (z. B. vor einem Durchlauf).",
              noArguments, false },
        };

        return table;
    }
} // namespace bridge
