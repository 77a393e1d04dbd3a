// A reader and writer of the local save file on the format's own runtime.
//   NrbfPeer IN SAME OUT OUTLINES
// deserialises IN with the standard binary formatter into classes with the record and
// member names of the progress record, prints every member as one "path=value" line
// and serialises it unchanged into SAME; then gives the record lifetime records and
// spare list capacity, serialises it into OUT for our reader to read back, and writes
// the lines of what it wrote to OUTLINES.

using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

[Serializable]
public class PlayerData
{
    public List<KarakterUnlock> UserCharacter;
    public List<PowerupUnlock> UserPowerups;
    public List<ToolsUnlock> UserTools;
    public CollectionsData Collections;
    public List<int> AreaUnlock;
    public Achivement AchivementUser;

    [Serializable] public class KarakterUnlock { public int Level; public int Type; public int TotalScanned; public float HealthPoint; }
    [Serializable] public class PowerupUnlock { public int TypePower; public bool Unlocked; }
    [Serializable] public class ToolsUnlock { public int TypeTool; public bool Unlocked; public int AddedItem; }
    [Serializable] public class CollectionsData { public List<int> Character; public List<int> Powerup; public List<int> Tools; }
    [Serializable] public class Achivement
    {
        public int[] collectedSunbun; public int[] arenaPlayed; public int[] gadgetUsed; public int[] playerUsed;
        public int s_characterCard; public int s_toolsCard; public int s_sideCharactedCard;
        public int totalDistancePre; public int totalDistanceFuture; public int totalDistanceNow;
        public int totalSunPre; public int totalSunFuture; public int totalSunNow;
        public int highestScorePre; public int highestScoreFuture; public int highestScoreNow;
    }
}

public static class NrbfPeer
{
    static void Ints(StringBuilder o, string path, IList<int> v)
    {
        if (v == null) { o.Append(path).Append("=null\n"); return; }
        for (int i = 0; i < v.Count; ++i) o.Append(path).Append('[').Append(i).Append("]=").Append(v[i]).Append('\n');
    }

    static string Lines(PlayerData d)
    {
        var o = new StringBuilder();
        for (int i = 0; i < d.UserCharacter.Count; ++i)
        {
            var k = d.UserCharacter[i];
            string p = "UserCharacter[" + i + "].";
            o.Append(p).Append("Level=").Append(k.Level).Append('\n');
            o.Append(p).Append("Type=").Append(k.Type).Append('\n');
            o.Append(p).Append("TotalScanned=").Append(k.TotalScanned).Append('\n');
            o.Append(p).Append("HealthPoint=").Append(k.HealthPoint.ToString("R", CultureInfo.InvariantCulture)).Append('\n');
        }
        for (int i = 0; i < d.UserPowerups.Count; ++i)
        {
            string p = "UserPowerups[" + i + "].";
            o.Append(p).Append("TypePower=").Append(d.UserPowerups[i].TypePower).Append('\n');
            o.Append(p).Append("Unlocked=").Append(d.UserPowerups[i].Unlocked ? "true" : "false").Append('\n');
        }
        for (int i = 0; i < d.UserTools.Count; ++i)
        {
            string p = "UserTools[" + i + "].";
            o.Append(p).Append("TypeTool=").Append(d.UserTools[i].TypeTool).Append('\n');
            o.Append(p).Append("Unlocked=").Append(d.UserTools[i].Unlocked ? "true" : "false").Append('\n');
            o.Append(p).Append("AddedItem=").Append(d.UserTools[i].AddedItem).Append('\n');
        }
        Ints(o, "Collections.Character", d.Collections.Character);
        Ints(o, "Collections.Powerup", d.Collections.Powerup);
        Ints(o, "Collections.Tools", d.Collections.Tools);
        Ints(o, "AreaUnlock", d.AreaUnlock);
        o.Append("AchivementUser=").Append(d.AchivementUser == null ? "null" : "present").Append('\n');
        var a = d.AchivementUser;
        if (a == null) return o.ToString();
        Ints(o, "AchivementUser.collectedSunbun", a.collectedSunbun);
        Ints(o, "AchivementUser.arenaPlayed", a.arenaPlayed);
        Ints(o, "AchivementUser.gadgetUsed", a.gadgetUsed);
        Ints(o, "AchivementUser.playerUsed", a.playerUsed);
        int[] counters = { a.s_characterCard, a.s_toolsCard, a.s_sideCharactedCard, a.totalDistancePre, a.totalDistanceFuture,
                           a.totalDistanceNow, a.totalSunPre, a.totalSunFuture, a.totalSunNow, a.highestScorePre,
                           a.highestScoreFuture, a.highestScoreNow };
        Ints(o, "AchivementUser.counters", counters);
        return o.ToString();
    }

    public static int Main(string[] args)
    {
        var formatter = new BinaryFormatter();
        PlayerData data;
        using (var input = File.OpenRead(args[0])) data = (PlayerData)formatter.Deserialize(input);
        Console.Out.Write(Lines(data));
        using (var same = File.Create(args[1])) formatter.Serialize(same, data);

        var a = new PlayerData.Achivement();
        a.collectedSunbun = new int[] { 11, 12 };
        a.arenaPlayed = new int[] { 1, 2, 3 };
        a.gadgetUsed = new int[26];
        for (int i = 0; i < 26; ++i) a.gadgetUsed[i] = i * i;
        a.playerUsed = new int[] { 6, 5, 4, 3, 2, -1 };
        a.s_characterCard = 7; a.s_toolsCard = 8; a.s_sideCharactedCard = 9;
        a.totalDistancePre = 30000; a.totalDistanceFuture = 60000; a.totalDistanceNow = 1;
        a.totalSunPre = 300; a.totalSunFuture = 500; a.totalSunNow = 2;
        a.highestScorePre = int.MaxValue; a.highestScoreFuture = int.MinValue; a.highestScoreNow = 0;
        data.AchivementUser = a;
        data.UserPowerups.Capacity = 16;  // room beyond the count, as a growing list has
        using (var output = File.Create(args[2])) formatter.Serialize(output, data);
        File.WriteAllText(args[3], Lines(data));
        return 0;
    }
}
