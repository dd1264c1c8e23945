// The core tests' fetcher: answers each file from a list of answers, one per request, the last
// repeating, and honours "Range: bytes=N-" as a static server does. An answer is a text, null (404),
// a number (that status, no body) or {status, body}. Every request is kept as [name, Range or null].
export function answering(files, options) {
  const requests = [];
  const ignoresRange = Boolean(options && options.ignoresRange);

  async function fetcher(name, init) {
    const range = init && init.headers && init.headers.Range ? init.headers.Range : null;
    requests.push([name, range]);
    const answers = files[name];
    if (!answers) {
      return new Response(null, {status: 404});
    }
    const answer = answers.length > 1 ? answers.shift() : answers[0];
    if (answer === null) {
      return new Response(null, {status: 404});
    }
    if (typeof answer === "number") {
      return new Response(null, {status: answer});
    }
    if (typeof answer === "object") {
      return new Response(answer.body, {status: answer.status});
    }
    const body = new TextEncoder().encode(answer);
    if (range && !ignoresRange) {
      const from = parseInt(range.replace(/^bytes=/, ""), 10);
      if (from >= body.length) {
        return new Response(null, {status: 416});
      }
      return new Response(body.slice(from), {status: 206});
    }
    return new Response(body, {status: 200});
  }

  return {fetcher: fetcher, requests: requests};
}
