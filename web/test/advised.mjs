// A player who plays a turn the way the manual's STRATEGY advises, from
// the turn's resource overview alone: trade crystal, raise the tools when
// the ore is there, build houses before the people need them, plant as much
// as the workers allow every spring, hunt when the food runs short, and mine
// in several small orders. Each order is the list of its answers, as typed.
// What the game's words say is the test's to read; the page never does.

// The last overview's figures, by row and label: { LAND: { Total, ... }, ... }.
export function lastOverview(text) {
  const rows = {};
  for (const name of ['LAND', 'PEOPLE', 'SUPPLIES']) {
    const at = text.lastIndexOf(`\n${name}`);
    const line = text.slice(at + 1, text.indexOf('\n', at + 1));
    rows[name] = Object.fromEntries([...line.slice(line.indexOf(':') + 1)
      .matchAll(/([A-Za-z][A-Za-z ]*?)\s+(-?\d+)/g)].map(([, label, number]) => [label, Number(number)]));
  }
  return rows;
}

// The season of the turn being played, as its header names it.
export function season(text) {
  const headers = [...text.matchAll(/>>TURN \d+ : (\w+),/g)];
  return headers.length === 0 ? null : headers[headers.length - 1][1];
}

// Several small mining orders a turn.
const smallOrders = 3;

// The orders of a turn, from its overview and season, before Z.
export function advisedOrders({ LAND: land, PEOPLE: people, SUPPLIES: supplies }, turnSeason) {
  const orders = [];
  const tool = supplies['Tool Level'];
  let workers = people.Available;
  let { Clear: clear, Forest: forest } = land;
  let { Wood: wood } = supplies;
  // Crystal for ore, or for food where the food is short.
  if (supplies.Crystal > 0) {
    orders.push(['t', supplies.Food < 2 * people.Total ? '1' : '3', String(supplies.Crystal), 'y']);
  }
  // Better tools, once the ore is there: they raise nearly everything else.
  const researchers = 5 * tool + 5;
  if (tool < 10 && supplies.Ore >= 200 * tool && workers >= researchers) {
    orders.push(['e', 'y']);
    workers -= researchers;
  }
  // Houses before the people need them: room for a turn's growth, up to 7
  // a tool level. Wood comes from clearing forest when it is short.
  const room = people.Maximum - people.Total;
  if (room < 7 * tool) {
    const wanted = Math.ceil((7 * tool - room) / (tool + 5));
    const perArea = tool <= 3 ? 4 : tool <= 7 ? 3 : tool <= 9 ? 2 : 1;
    const cleared = Math.min(forest, Math.ceil(Math.max(0, 50 * wanted - wood) / 25),
      Math.floor((workers - 5) / perArea));
    if (cleared > 0) {
      orders.push(['c', String(cleared), 'y']);
      workers -= perArea * cleared;
      clear += cleared;
      forest -= cleared;
      wood += 25 * cleared;
    }
    const houses = Math.min(wanted, Math.floor(wood / 50), clear, Math.floor(workers / 5));
    if (houses > 0) {
      orders.push(['b', String(houses), 'y']);
      workers -= 5 * houses;
      clear -= houses;
    }
  }
  // New land, by a survey party of the fewest workers, when there is no
  // clear land left to build on or to plant and no party is out.
  const surveyors = Math.floor(land.Total / 10);
  if (clear === 0 && people.Surveying === 0 && surveyors <= workers &&
      (11 - tool) * surveyors <= supplies.Food) {
    orders.push(['s', String(surveyors), 'y']);
    workers -= surveyors;
  }
  // As much as the workers allow every spring, for the winter.
  const areas = Math.min(clear, Math.floor(workers / 4));
  if (turnSeason === 'SPRING' && areas > 0) {
    orders.push(['p', String(areas), 'y']);
    workers -= 4 * areas;
  }
  // More food than people: a hunt where it runs short, a third of the
  // workers left.
  const hunters = Math.min(forest, Math.ceil(workers / 3));
  if (supplies.Food < 2 * people.Total && hunters > 0) {
    orders.push(['h', String(hunters), 'y']);
    workers -= hunters;
  }
  // The rest mine, in several small orders.
  const mining = Math.min(workers, smallOrders);
  for (let order = 0; order < mining; order += 1) {
    orders.push(['m', String(Math.floor(workers / mining)), 'y']);
  }
  return orders;
}
