#include "imaging/scene/text_corpus.h"

namespace qm::scene {

const std::vector<Passage>& latinPassages() {
    static const std::vector<Passage> passages = {
        {"Pride and Prejudice",
         {"It is a truth universally acknowledged, that a single man in possession of a good "
          "fortune, must be in want of a wife.",
          "However little known the feelings or views of such a man may be on his first "
          "entering a neighbourhood, this truth is so well fixed in the minds of the "
          "surrounding families, that he is considered the rightful property of some one or "
          "other of their daughters.",
          "My dear Mr. Bennet, said his lady to him one day, have you heard that Netherfield "
          "Park is let at last? Mr. Bennet replied that he had not. But it is, returned she; "
          "for Mrs. Long has just been here, and she told me all about it.",
          "Mr. Bennet was so odd a mixture of quick parts, sarcastic humour, reserve, and "
          "caprice, that the experience of three and twenty years had been insufficient to "
          "make his wife understand his character. Her mind was less difficult to develop. "
          "She was a woman of mean understanding, little information, and uncertain temper.",
          "When she was discontented, she fancied herself nervous. The business of her life "
          "was to get her daughters married; its solace was visiting and news."}},
        {"A Tale of Two Cities",
         {"It was the best of times, it was the worst of times, it was the age of wisdom, it "
          "was the age of foolishness, it was the epoch of belief, it was the epoch of "
          "incredulity, it was the season of Light, it was the season of Darkness, it was "
          "the spring of hope, it was the winter of despair.",
          "We had everything before us, we had nothing before us, we were all going direct "
          "to Heaven, we were all going direct the other way; in short, the period was so "
          "far like the present period, that some of its noisiest authorities insisted on "
          "its being received, for good or for evil, in the superlative degree of comparison "
          "only.",
          "There were a king with a large jaw and a queen with a plain face, on the throne "
          "of England; there were a king with a large jaw and a queen with a fair face, on "
          "the throne of France. In both countries it was clearer than crystal to the lords "
          "of the State preserves of loaves and fishes, that things in general were settled "
          "for ever."}},
        {"Alice's Adventures in Wonderland",
         {"Alice was beginning to get very tired of sitting by her sister on the bank, and of "
          "having nothing to do: once or twice she had peeped into the book her sister was "
          "reading, but it had no pictures or conversations in it, and what is the use of a "
          "book, thought Alice, without pictures or conversations?",
          "So she was considering in her own mind, as well as she could, for the hot day made "
          "her feel very sleepy and stupid, whether the pleasure of making a daisy-chain "
          "would be worth the trouble of getting up and picking the daisies, when suddenly a "
          "White Rabbit with pink eyes ran close by her.",
          "There was nothing so very remarkable in that; nor did Alice think it so very much "
          "out of the way to hear the Rabbit say to itself, Oh dear! Oh dear! I shall be "
          "late! But when the Rabbit actually took a watch out of its waistcoat-pocket, and "
          "looked at it, and then hurried on, Alice started to her feet.",
          "In another moment down went Alice after it, never once considering how in the "
          "world she was to get out again. The rabbit-hole went straight on like a tunnel "
          "for some way, and then dipped suddenly down, so suddenly that Alice had not a "
          "moment to think about stopping herself before she found herself falling down a "
          "very deep well."}},
        {"Moby-Dick",
         {"Call me Ishmael. Some years ago, never mind how long precisely, having little or "
          "no money in my purse, and nothing particular to interest me on shore, I thought I "
          "would sail about a little and see the watery part of the world. It is a way I "
          "have of driving off the spleen and regulating the circulation.",
          "Whenever I find myself growing grim about the mouth; whenever it is a damp, "
          "drizzly November in my soul; whenever I find myself involuntarily pausing before "
          "coffin warehouses, and bringing up the rear of every funeral I meet; then, I "
          "account it high time to get to sea as soon as I can.",
          "There now is your insular city of the Manhattoes, belted round by wharves as "
          "Indian isles by coral reefs; commerce surrounds it with her surf. Right and left, "
          "the streets take you waterward. Its extreme downtown is the battery, where that "
          "noble mole is washed by waves, and cooled by breezes, which a few hours previous "
          "were out of sight of land."}},
        {"The Adventures of Sherlock Holmes",
         {"To Sherlock Holmes she is always the woman. I have seldom heard him mention her "
          "under any other name. In his eyes she eclipses and predominates the whole of her "
          "sex. It was not that he felt any emotion akin to love for Irene Adler.",
          "All emotions, and that one particularly, were abhorrent to his cold, precise but "
          "admirably balanced mind. He was, I take it, the most perfect reasoning and "
          "observing machine that the world has seen, but as a lover he would have placed "
          "himself in a false position.",
          "I had seen little of Holmes lately. My marriage had drifted us away from each "
          "other. My own complete happiness, and the home-centred interests which rise up "
          "around the man who first finds himself master of his own establishment, were "
          "sufficient to absorb all my attention."}},
        {"Walden",
         {"When I wrote the following pages, or rather the bulk of them, I lived alone, in "
          "the woods, a mile from any neighbor, in a house which I had built myself, on the "
          "shore of Walden Pond, in Concord, Massachusetts, and earned my living by the "
          "labor of my hands only. I lived there two years and two months.",
          "I went to the woods because I wished to live deliberately, to front only the "
          "essential facts of life, and see if I could not learn what it had to teach, and "
          "not, when I came to die, discover that I had not lived.",
          "Our life is frittered away by detail. An honest man has hardly need to count more "
          "than his ten fingers, or in extreme cases he may add his ten toes, and lump the "
          "rest. Simplicity, simplicity, simplicity! I say, let your affairs be as two or "
          "three, and not a hundred or a thousand."}},
        {"The Origin of Species",
         {"When on board H.M.S. Beagle, as naturalist, I was much struck with certain facts "
          "in the distribution of the inhabitants of South America, and in the geological "
          "relations of the present to the past inhabitants of that continent.",
          "These facts seemed to me to throw some light on the origin of species, that "
          "mystery of mysteries, as it has been called by one of our greatest philosophers. "
          "On my return home, it occurred to me, in 1837, that something might perhaps be "
          "made out on this question by patiently accumulating and reflecting on all sorts "
          "of facts which could possibly have any bearing on it.",
          "When we look to the individuals of the same variety or sub-variety of our older "
          "cultivated plants and animals, one of the first points which strikes us, is, that "
          "they generally differ much more from each other than do the individuals of any "
          "one species or variety in a state of nature."}},
    };
    return passages;
}

const std::vector<Passage>& chinesePassages() {
    static const std::vector<Passage> passages = {
        {"桃花源记",
         {"晋太元中，武陵人捕鱼为业。缘溪行，忘路之远近。忽逢桃花林，夹岸数百步，中无杂树，芳草鲜美，"
          "落英缤纷。渔人甚异之，复前行，欲穷其林。",
          "林尽水源，便得一山，山有小口，仿佛若有光。便舍船，从口入。初极狭，才通人。复行数十步，"
          "豁然开朗。土地平旷，屋舍俨然，有良田美池桑竹之属。阡陌交通，鸡犬相闻。",
          "其中往来种作，男女衣着，悉如外人。黄发垂髫，并怡然自乐。见渔人，乃大惊，问所从来。具答之。"
          "便要还家，设酒杀鸡作食。村中闻有此人，咸来问讯。",
          "自云先世避秦时乱，率妻子邑人来此绝境，不复出焉，遂与外人间隔。问今是何世，乃不知有汉，"
          "无论魏晋。此人一一为具言所闻，皆叹惋。"}},
        {"岳阳楼记",
         {"庆历四年春，滕子京谪守巴陵郡。越明年，政通人和，百废具兴。乃重修岳阳楼，增其旧制，"
          "刻唐贤今人诗赋于其上，属予作文以记之。",
          "予观夫巴陵胜状，在洞庭一湖。衔远山，吞长江，浩浩汤汤，横无际涯；朝晖夕阴，气象万千。"
          "此则岳阳楼之大观也，前人之述备矣。",
          "若夫淫雨霏霏，连月不开，阴风怒号，浊浪排空；日星隐曜，山岳潜形；商旅不行，樯倾楫摧；"
          "薄暮冥冥，虎啸猿啼。登斯楼也，则有去国怀乡，忧谗畏讥，满目萧然，感极而悲者矣。",
          "嗟夫！予尝求古仁人之心，或异二者之为，何哉？不以物喜，不以己悲；居庙堂之高则忧其民；"
          "处江湖之远则忧其君。是进亦忧，退亦忧。然则何时而乐耶？其必曰先天下之忧而忧，"
          "后天下之乐而乐乎。"}},
        {"道德经",
         {"道可道，非常道。名可名，非常名。无名天地之始；有名万物之母。故常无欲，以观其妙；"
          "常有欲，以观其徼。此两者，同出而异名，同谓之玄。玄之又玄，众妙之门。",
          "上善若水。水善利万物而不争，处众人之所恶，故几于道。居善地，心善渊，与善仁，言善信，"
          "正善治，事善能，动善时。夫唯不争，故无尤。",
          "三十辐，共一毂，当其无，有车之用。埏埴以为器，当其无，有器之用。凿户牖以为室，"
          "当其无，有室之用。故有之以为利，无之以为用。",
          "知人者智，自知者明。胜人者有力，自胜者强。知足者富。强行者有志。不失其所者久。"
          "死而不亡者寿。"}},
        {"兰亭集序",
         {"永和九年，岁在癸丑，暮春之初，会于会稽山阴之兰亭，修禊事也。群贤毕至，少长咸集。"
          "此地有崇山峻岭，茂林修竹，又有清流激湍，映带左右，引以为流觞曲水，列坐其次。",
          "是日也，天朗气清，惠风和畅。仰观宇宙之大，俯察品类之盛，所以游目骋怀，"
          "足以极视听之娱，信可乐也。",
          "夫人之相与，俯仰一世。或取诸怀抱，悟言一室之内；或因寄所托，放浪形骸之外。"
          "虽趣舍万殊，静躁不同，当其欣于所遇，暂得于己，快然自足，不知老之将至。"}},
        {"论语",
         {"子曰：学而时习之，不亦说乎？有朋自远方来，不亦乐乎？人不知而不愠，不亦君子乎？",
          "曾子曰：吾日三省吾身：为人谋而不忠乎？与朋友交而不信乎？传不习乎？",
          "子曰：吾十有五而志于学，三十而立，四十而不惑，五十而知天命，六十而耳顺，"
          "七十而从心所欲，不逾矩。",
          "子曰：温故而知新，可以为师矣。学而不思则罔，思而不学则殆。知之为知之，"
          "不知为不知，是知也。"}},
        {"师说",
         {"古之学者必有师。师者，所以传道受业解惑也。人非生而知之者，孰能无惑？惑而不从师，"
          "其为惑也，终不解矣。",
          "生乎吾前，其闻道也固先乎吾，吾从而师之；生乎吾后，其闻道也亦先乎吾，吾从而师之。"
          "吾师道也，夫庸知其年之先后生于吾乎？是故无贵无贱，无长无少，道之所存，师之所存也。",
          "是故弟子不必不如师，师不必贤于弟子，闻道有先后，术业有专攻，如是而已。"}},
    };
    return passages;
}

}  // namespace qm::scene
