-- Credits are charged by the generate function, not by the program. Before, the program lowered
-- the balance itself and the function accepted a key that every signed-in user could read in
-- "apiUrl": anyone could call the model for nothing. Now the function serves signed-in users
-- only and, with the service role, calls charge_credit before asking the model and
-- refund_credit when the model failed. Clients cannot call either, nor raise their own credits
-- (the rules of the first migration).

-- The calls of the last day, for the rate limit and the daily cap of free calls.
create table if not exists public.generate_calls (
    user_id uuid not null references auth.users (id) on delete cascade,
    called_at timestamptz not null default now(),
    free boolean not null
);
create index if not exists generate_calls_user_time on public.generate_calls (user_id, called_at);
alter table public.generate_calls enable row level security;
revoke all on public.generate_calls from anon, authenticated;
grant all on public.generate_calls to service_role;

-- What one call costs, decided and recorded at once. Solve and add-backend are free up to a
-- number a day; anything else takes one credit in one conditional update, never below zero.
-- Answers 'charged', 'free', 'rate_limited', 'free_cap_reached' or 'insufficient_credits'; a
-- refused call is neither charged nor counted.
create or replace function public.charge_credit(
    p_user_id uuid,
    p_operation text default null,
    p_calls_per_minute integer default 30,
    p_free_calls_per_day integer default 100)
returns text
language plpgsql
security definer
set search_path = ''
as $$
declare
    free_call constant boolean := coalesce(p_operation, '') in ('solve', 'add-backend');
begin
    -- One call of a user at a time: the counts below and the writes that follow belong together.
    perform pg_advisory_xact_lock(hashtextextended('quelvo.generate:' || p_user_id::text, 0));
    delete from public.generate_calls
    where user_id = p_user_id and called_at < now() - interval '1 day';
    if (select count(*) from public.generate_calls
        where user_id = p_user_id and called_at > now() - interval '1 minute') >= p_calls_per_minute then
        return 'rate_limited';
    end if;
    if free_call then
        if (select count(*) from public.generate_calls
            where user_id = p_user_id and free
              and called_at >= date_trunc('day', now(), 'UTC')) >= p_free_calls_per_day then
            return 'free_cap_reached';
        end if;
    else
        update public.profiles set credits = credits - 1
        where id = p_user_id and credits > 0;
        if not found then
            return 'insufficient_credits';
        end if;
    end if;
    insert into public.generate_calls (user_id, free) values (p_user_id, free_call);
    if free_call then
        return 'free';
    end if;
    return 'charged';
end
$$;

-- Gives back the credit of a call the model did not answer (unreachable, 5xx, time-out).
create or replace function public.refund_credit(p_user_id uuid)
returns void
language sql
security definer
set search_path = ''
as $$
    update public.profiles set credits = credits + 1
    where id = p_user_id and credits is not null
$$;

-- Supabase grants execute on new functions to anon and authenticated by default.
revoke all on function public.charge_credit(uuid, text, integer, integer) from public, anon, authenticated;
revoke all on function public.refund_credit(uuid) from public, anon, authenticated;
grant execute on function public.charge_credit(uuid, text, integer, integer) to service_role;
grant execute on function public.refund_credit(uuid) to service_role;

-- The program reads this row and leaves the charging to the function.
insert into public."Important" (name, value) values ('creditsCharged', 'server')
on conflict (name) do update set value = excluded.value;

-- The function takes no key any more: whatever followed the address goes, so that no secret
-- stays in a row every signed-in user reads.
update public."Important"
set value = split_part(value, '?', 1)
where name = 'apiUrl' and value like '%?%';
