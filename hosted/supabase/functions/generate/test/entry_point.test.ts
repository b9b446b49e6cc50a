// The function's entry point under real Deno, as a child process: the environment it reads, the
// user check, the charge through the REST endpoint's charge_credit and the model behind it, all
// on one loopback stand-in.
import assert from "node:assert/strict";

import { startFunction } from "./function_process.ts";

const userToken = "user-token-9d21";
const serviceKey = "service-role-key-77c0";

type Stand = { credits: number; calls: string[]; server: Deno.HttpServer; url: string };

function startStandIn(): Stand {
  const stand = { credits: 1, calls: [] as string[] } as Stand;
  stand.server = Deno.serve({ port: 0, hostname: "127.0.0.1", onListen() {} }, async (request) => {
    const path = new URL(request.url).pathname;
    stand.calls.push(path);
    if (path === "/auth/v1/user") {
      const known = request.headers.get("authorization") === `Bearer ${userToken}`;
      return Response.json(known ? { id: "user-1" } : { msg: "bad jwt" }, { status: known ? 200 : 401 });
    }
    if (path.startsWith("/rest/v1/rpc/")) {
      if (request.headers.get("authorization") !== `Bearer ${serviceKey}`)
        return Response.json({}, { status: 401 });
      const args = await request.json();
      if (path.endsWith("/refund_credit")) {
        stand.credits += 1;
        return new Response(null, { status: 204 });
      }
      if (["solve", "add-backend"].includes(args.p_operation)) return Response.json("free");
      if (stand.credits <= 0) return Response.json("insufficient_credits");
      stand.credits -= 1;
      return Response.json("charged");
    }
    return Response.json({
      candidates: [{ content: { parts: [{ text: "done" }] } }],
      usageMetadata: { promptTokenCount: 1, candidatesTokenCount: 1, totalTokenCount: 2 },
    });
  });
  stand.url = `http://127.0.0.1:${(stand.server.addr as Deno.NetAddr).port}`;
  return stand;
}

Deno.test("index.ts serves signed-in users only and charges them through charge_credit", async () => {
  const stand = startStandIn();
  const fn = await startFunction(stand.url, serviceKey);
  try {
    const call = (token: string, operation?: string) => {
      const headers: Record<string, string> = { "content-type": "application/json" };
      if (token) headers.authorization = `Bearer ${token}`;
      if (operation) headers["x-quelvo-operation"] = operation;
      return fetch(fn.url, { method: "POST", headers, body: '{"contents":[{"parts":[{"text":"x"}]}]}' });
    };
    const cases: [string, string, string | undefined, number, number][] = [
      ["no token", "", "generate", 401, 1],
      ["a token nobody knows", "forged", "generate", 401, 1],
      ["the last credit", userToken, "generate", 200, 0],
      ["none left", userToken, "update", 402, 0],
      ["solve is free", userToken, "solve", 200, 0],
    ];
    for (const [what, token, operation, status, credits] of cases) {
      const answer = await call(token, operation);
      const body = await answer.json();
      assert.equal(answer.status, status, what);
      assert.equal(stand.credits, credits, what);
      if (status === 402) assert.deepEqual(body, { error: { code: 402, message: "INSUFFICIENT_CREDITS" } });
      if (status === 200) assert.equal(body.candidates[0].content.parts[0].text, "done");
    }
    // The model was asked twice: for the paid answer and for the free one.
    assert.equal(stand.calls.filter((path) => path.includes(":generateContent")).length, 2);
  } finally {
    await fn.stop();
    await stand.server.shutdown();
  }
});
